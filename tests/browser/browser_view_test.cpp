// The browser on Qt WebEngine with pages from a loopback server: the
// address box, new windows, error titles, the outline over a picked element
// and what a catch reads, and the page's own scripts kept away from the
// program's channel.
#include "browser/history_combo_box.h"
#include "browser/html_control_site.h"
#include "browser/mfcie_view.h"
#include "browser/pad_frame.h"
#include "browser/sim_ie_bar.h"
#include "browser/string_table.h"
#include "browser/web_engine_control.h"
#include "job/profile_memory.h"
#include "job/url_history.h"
#include "support/loopback_site_server.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::test_support::LoopbackSiteServer;

namespace {

// Where the outline of #target in positioned.html is: the element is at
// (170,140), 160 x 90, in the document; the outline runs 2 pixels inside.
const QRect TARGET_RECT(170, 140, 160, 90);
// Works out to (328,142), on the outline near the right end of its top edge.
const QPoint TOP_RIGHT_HANDLE(170 + 160 - 2, 140 + 2);
// Works out to (250,228), in the middle of the bottom edge.
const QPoint BOTTOM_MIDDLE_HANDLE(170 + 80, 140 + 90 - 2);
const QPoint MARKER(20, 410); // a blue square, to tell a drawn page from a blank grab

// The expected pixel is 255 - 255 = 0 red and 255 - 153 = 102 green and blue, each with 40 to
// spare for drawing differences. Plain white fails on red alone.
bool isOutlineColour(QRgb pixel) {
    // rgb(255,153,153) combined by difference with a white page.
    return qAbs(qRed(pixel) - 0) <= 40 && qAbs(qGreen(pixel) - 102) <= 40 &&
           qAbs(qBlue(pixel) - 102) <= 40;
}

// Blue must exceed 200 here, while an outline pixel may have at most 142, so no pixel can pass as
// both.
bool isMarkerColour(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// A shown frame with shortcuts to its parts, and helpers that wait for the page. The profile is
// only borrowed and must outlive this object, because the address history is written to it when
// the bar goes.
class Browser {
public:
    // The fixed size and the wait for exposure matter: mouse positions and grabbed pixels mean
    // nothing before the window is laid out and on screen.
    explicit Browser(Profile& profile) : frame(profile, BrowserSettings{}) {
        frame.resize(800, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    MfcieView& view() { return *frame.view(); }
    // The cast is not checked at run time; it relies on the frame having made a WebEngineControl.
    WebEngineControl& control() { return static_cast<WebEngineControl&>(view().control()); }
    QWebEngineView& webView() { return *control().view(); }
    // QWebEngineView takes its input through a child widget, its focus proxy. Mouse events sent to
    // the view itself would not reach the page.
    QWidget* mouseTarget() { return webView().focusProxy(); }

    // The spy is set up before navigating so that a quick load is not missed. True means only that
    // a document completed within 20 seconds: a failed load ends with the same signal, so callers
    // check isErrorPage() for the outcome.
    bool load(const QString& url) {
        QSignalSpy complete(&view().control(), &WebBrowserControl::documentComplete);
        view().navigate(url);
        return complete.wait(20000);
    }

    // Runs fixed code in the page's own world and returns its value.
    QVariant pageScript(const QString& code, quint32 world = QWebEngineScript::MainWorld) {
        QVariant result;
        bool done = false;
        // The script's value arrives later through this callback, not as a return value, so the
        // loop below has to keep events running until it comes.
        control().page()->runJavaScript(code, world, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        // Waits at most 500 x 20 ms, about 10 seconds. If no answer comes, the result is an
        // invalid QVariant, which turns into an empty string or list at the caller.
        for (int i = 0; i < 500 && !done; ++i) {
            QTest::qWait(20);
        }
        return result;
    }

    // Gives the element's centre relative to the visible part of the page, which is what the mouse
    // helpers expect at normal zoom. The id goes into the script as it is, so it must not contain
    // a quote. A missing element ends as the point (0,0).
    QPoint centreOf(const QString& id) {
        const QVariantList box =
            pageScript(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                      ".getBoundingClientRect();"
                                      "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                           .arg(id))
                .toList();
        return QPoint(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble()));
    }

    // Moves the mouse over `point` until the site outlines `expected`.
    bool outlineAt(QPoint point, const QRect& expected) {
        // Tries for 200 x 25 ms, about 5 seconds, because the page has to find the element and
        // report it back before the rectangle changes.
        for (int i = 0; i < 200; ++i) {
            // Alternates between two neighbouring pixels, so each round is a real movement and not
            // a repeat of the last position.
            QTest::mouseMove(mouseTarget(), point + QPoint(i % 2, 0));
            QTest::qWait(25);
            if (view().controlSite().highlightRectangle() == expected) {
                return true;
            }
        }
        return false;
    }

    QImage grab() { return webView().grab().toImage(); }

    PadFrame frame;
};

} // namespace

// The tests share one server, but each makes its own profile and browser, so history and pages do
// not carry over. The profile is declared before the browser so that it is destroyed after it.
class BrowserViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString source = qEnvironmentVariable("LUMETTA_TEST_SOURCE");
        // A failure in initTestCase makes Qt Test skip all the tests, so a missing variable shows
        // up here once and not as a row of failed loads.
        QVERIFY(!source.isEmpty());
        server_ = std::make_unique<LoopbackSiteServer>(
            "127.0.0.1", (source + QStringLiteral("/tests/fixtures/browser")).toStdString());
        // This path is answered by code because it needs its own header: "attachment" tells the
        // browser to download the reply and not to show it.
        server_->server().Get(
            "/download", [](const httplib::Request&, httplib::Response& response) {
                response.set_header("Content-Disposition", "attachment; filename=\"data.bin\"");
                response.set_content(std::string(4096, 'x'), "application/octet-stream");
            });
    }

    void addressBoxNavigatesAndFollowsTheDocument() {
        MemoryProfile profile;
        {
            // Lives in an inner block so that the bar is destroyed, and the history saved, before
            // the profile is read below.
            Browser browser(profile);
            HistoryComboBox* box = browser.frame.bar()->addressBox();
            // One spy serves the whole block; each wait() returns at the next completed document.
            QSignalSpy complete(&browser.view().control(), &WebBrowserControl::documentComplete);

            // Enter navigates to the text as typed.
            box->lineEdit()->setText(url("/probe.html"));
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            QVERIFY(complete.wait(20000));
            QCOMPARE(browser.view().locationUrl(), url("/probe.html"));
            // A typed address goes to the top of the list.
            QCOMPARE(box->itemText(0), url("/probe.html"));

            // The box follows a document the program loads.
            QVERIFY(browser.load(url("/links.html")));
            QCOMPARE(box->currentText(), url("/links.html"));

            // Picking an entry from the list navigates to it.
            box->showPopup();
            QAbstractItemView* list = box->view();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 5000);
            // Row 0 is still /probe.html although /links.html was loaded since: the program's own
            // load changed the text of the box but not the top of its list.
            const QRect entry = list->visualRect(list->model()->index(0, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
            QVERIFY(complete.wait(20000));
            QCOMPARE(browser.view().locationUrl(), url("/probe.html"));
            QCOMPARE(box->currentText(), url("/probe.html"));

            // Seventeen more typed addresses: the newest sixteen stay.
            for (int i = 1; i <= 17; ++i) {
                // The number makes each address different, so every one needs an entry of its own.
                // The loop does not wait for the pages, because the list is filled on Enter.
                box->lineEdit()->setText(url(QStringLiteral("/probe.html?n=%1").arg(i)));
                QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            }
            // With /probe.html eighteen addresses have been typed, and the list stops at sixteen,
            // with the newest first.
            QCOMPARE(box->count(), 16);
            QCOMPARE(box->itemText(0), url("/probe.html?n=17"));
            QVERIFY(complete.wait(20000));
        }
        // Saved when the bar goes.
        QCOMPARE(profile.readText(BROWSER_URL_HISTORY_SECTION, "Count").value_or(""),
                 std::string("16"));
        // A second browser on the same profile has to read back what the first one saved.
        Browser again(profile);
        QCOMPARE(again.frame.bar()->addressBox()->count(), 16);
    }

    void newWindowsAreRefused() {
        MemoryProfile profile;
        Browser browser(profile);
        QVERIFY(browser.load(url("/links.html")));
        // Made after /links.html has loaded, so it counts only documents that come from the clicks
        // below.
        QSignalSpy complete(&browser.view().control(), &WebBrowserControl::documentComplete);

        // A script's window while a button has the focus opens nothing.
        QSignalSpy asked(&browser.view().control(), &WebBrowserControl::newWindowRequested);
        QTest::mouseClick(browser.mouseTarget(), Qt::LeftButton, {}, browser.centreOf("opener"));
        // Waiting for the request first proves that the page really asked for a window. Without
        // it, the next check would also pass if the click had missed the button.
        QVERIFY(asked.wait(10000));
        // Here a wait that runs out is the success: for one second no document may complete.
        QVERIFY(!complete.wait(1000));
        QCOMPARE(browser.view().locationUrl(), url("/links.html"));

        // A link to a new window loads here and shows in the address box.
        QTest::mouseClick(browser.mouseTarget(), Qt::LeftButton, {}, browser.centreOf("blank"));
        QVERIFY(complete.wait(20000));
        QCOMPARE(browser.view().locationUrl(), url("/positioned.html"));
        QCOMPARE(browser.frame.bar()->addressBox()->currentText(), url("/positioned.html"));
    }

    void errorTitlesMakeErrorPages() {
        MemoryProfile profile;
        Browser browser(profile);
        QVERIFY(browser.load(url("/error_title.html")));
        QVERIFY(browser.view().isErrorPage());
        QVERIFY(browser.load(url("/probe.html")));
        // The verdict belongs to the current document, so an ordinary page clears the one before
        // it.
        QVERIFY(!browser.view().isErrorPage());
        // An image shown on its own is no HTML document.
        QVERIFY(browser.load(url("/pixel.svg")));
        QVERIFY(browser.view().isErrorPage());
        // Nothing answers on this port any more: the load fails.
        const QString closed = QString::fromStdString([] {
            // The server picks its address, the text is copied into the return value, and then the
            // server is destroyed. What remains is a valid address with no one listening.
            LoopbackSiteServer gone("127.0.0.1", QDir::tempPath().toStdString());
            return gone.url("/");
        }());
        // The events come in the browser's order, the failure told as "not
        // found".
        QStringList events;
        WebBrowserControl& control = browser.view().control();
        connect(&control, &WebBrowserControl::beforeNavigate, [&] { events << "before"; });
        connect(&control, &WebBrowserControl::navigateError, [&](const QUrl&, bool notFound) {
            // Records the flag along with the event, so the comparison below checks the order and
            // the kind of failure together.
            events << (notFound ? "error: not found" : "error");
        });
        connect(&control, &WebBrowserControl::downloadComplete, [&] { events << "download"; });
        connect(&control, &WebBrowserControl::documentComplete, [&] { events << "document"; });
        QVERIFY(browser.load(closed));
        QVERIFY(browser.view().isErrorPage());
        // The document event comes last even though the load failed, which is why load() returns
        // true for this address.
        QCOMPARE(events, QStringList({"before", "error: not found", "download", "document"}));
        // After a failed load there is no page to pick from, so the outline must stay off.
        QVERIFY(browser.view().controlSite().drawingSuspended());
    }

    void outlineMarksThePickedElementUntilNavigationOrResize() {
        MemoryProfile profile;
        Browser browser(profile);
        // Elements are outlined in collection mode; the end of this test checks that auto mode
        // does not do so.
        browser.view().setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        QVERIFY(browser.load(url("/positioned.html")));
        // QRect's centre is rounded down to (249,184), so this point is (249,204), still well
        // inside the element.
        const QPoint inside = TARGET_RECT.center() + QPoint(0, 20);
        QVERIFY(browser.outlineAt(inside, TARGET_RECT));

        // Needs both points on the outline, so one stray pixel of a similar colour is not enough,
        // and the marker as a sign that the page was painted.
        const auto outlineShown = [&] {
            const QImage shot = browser.grab();
            return isOutlineColour(shot.pixel(TOP_RIGHT_HANDLE)) &&
                   isOutlineColour(shot.pixel(BOTTOM_MIDDLE_HANDLE)) &&
                   isMarkerColour(shot.pixel(MARKER));
        };
        // Without the marker check a blank grab would count as a cleared outline.
        const auto outlineGone = [&] {
            const QImage shot = browser.grab();
            return !isOutlineColour(shot.pixel(TOP_RIGHT_HANDLE)) &&
                   !isOutlineColour(shot.pixel(BOTTOM_MIDDLE_HANDLE)) &&
                   isMarkerColour(shot.pixel(MARKER));
        };
        // The rectangle is known before its drawing reaches the screen, so the grab is repeated
        // until the colours appear.
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        const QString shots = qEnvironmentVariable("LUMETTA_BROWSER_SHOTS");
        // The picture is written only when the variable names a folder; the result of the test
        // does not depend on it.
        if (!shots.isEmpty()) {
            browser.frame.grab().save(shots + QStringLiteral("/outline.png"));
        }

        // Resizing clears it.
        browser.frame.resize(820, 610);
        QTRY_VERIFY_WITH_TIMEOUT(outlineGone(), 10000);

        // So does a navigation, even back to the same page.
        QVERIFY(browser.outlineAt(inside + QPoint(0, 5), TARGET_RECT));
        // Makes sure the outline is back on screen first; otherwise its absence after the
        // navigation would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QVERIFY(browser.load(url("/positioned.html")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineGone(), 10000);

        // In auto mode nothing is outlined.
        browser.view().setWorkMode(MfcieView::WORK_MODE_AUTO);
        QTest::mouseMove(browser.mouseTarget(), inside);
        QVERIFY(browser.view().controlSite().highlightRectangle().isEmpty());
    }

    void rightClickCatchesThePickedElement() {
        MemoryProfile profile;
        Browser browser(profile);
        browser.view().setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        QVERIFY(browser.load(url("/positioned.html")));
        const QPoint inside = TARGET_RECT.center() + QPoint(0, 20);
        // The element must be picked before the right click, because the catch reads the element
        // that is outlined.
        QVERIFY(browser.outlineAt(inside, TARGET_RECT));

        QSignalSpy caught(&browser.view(), &MfcieView::catchElement);
        QStringList menuTexts;
        QTimer poll;
        poll.setInterval(20);
        // The menu is answered from a timer, so this works even if the menu runs an event loop of
        // its own and the click does not return until it closes.
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            // Stopped before anything else, so a later tick cannot answer the same menu twice.
            poll.stop();
            const QString shots = qEnvironmentVariable("LUMETTA_BROWSER_SHOTS");
            if (!shots.isEmpty()) {
                menu->grab().save(shots + QStringLiteral("/collection_menu.png"));
            }
            // Goes through every action without stopping at the match, because the full list of
            // captions is checked afterwards.
            for (QAction* action : menu->actions()) {
                menuTexts.append(action->text());
                // The entry is found by its caption, text 121, so its place in the menu does not
                // matter. Return below then triggers the active entry.
                if (action->text() == uiText(121)) {
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Must run before the click that opens the menu.
        poll.start();
        QTest::mouseClick(browser.mouseTarget(), Qt::RightButton, {}, inside);
        QTRY_COMPARE_WITH_TIMEOUT(caught.size(), 1, 15000);
        QVERIFY(menuTexts.contains(uiText(124)));

        // The signal carries the catch type, the snapshot, the page address and the page title, in
        // that order. Command 121 gives type 1.
        QCOMPARE(caught[0][0].toInt(), 1);
        const auto snapshot = caught[0][1].value<ElementSnapshot>();
        QCOMPARE(snapshot.self.tag, std::string("div"));
        QVERIFY(snapshot.outerHtml.find("id=\"target\"") != std::string::npos);
        QVERIFY(snapshot.innerText.find("Target") != std::string::npos);
        // The caught HTML must be the page's own, with no trace of names the program uses for its
        // marks.
        QVERIFY(snapshot.outerHtml.find("lumetta-") == std::string::npos);
        QCOMPARE(snapshot.descendants.size(), size_t(2));
        QCOMPARE(snapshot.descendants[0].tag, std::string("a"));
        // Links and image sources arrive as full addresses, ready to use without the page they
        // came from.
        QCOMPARE(QString::fromStdString(snapshot.descendants[0].href), url("/links.html"));
        QCOMPARE(snapshot.descendants[1].tag, std::string("img"));
        QCOMPARE(QString::fromStdString(snapshot.descendants[1].src), url("/pixel.svg"));
        // These are the element's own offsets, 40 and 50, measured from its offset parent. The
        // position in the document, (170,140), comes only from adding up the parents.
        QCOMPARE(snapshot.offsetLeft, 40);
        QCOMPARE(snapshot.offsetTop, 50);
        QCOMPARE(caught[0][2].toString(), url("/positioned.html"));
        QCOMPARE(caught[0][3].toString(), QStringLiteral("Positioned"));
    }

    void pagesGetNoDialogsAndNoDownloads() {
        MemoryProfile profile;
        Browser browser(profile);
        QVERIFY(browser.load(url("/dialogs.html")));
        // The page puts the answers it got into its title: confirm returned false and prompt
        // returned null, as if each had been dismissed.
        QTRY_COMPARE_WITH_TIMEOUT(browser.view().control().documentTitle(),
                                  QStringLiteral("confirm:false prompt:null"), 10000);
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        bool asked = false;
        auto state = QWebEngineDownloadRequest::DownloadRequested;
        // Slots run in the order they were connected, so this one sees the state left by handlers
        // connected before it.
        connect(browser.control().page()->profile(), &QWebEngineProfile::downloadRequested,
                [&](QWebEngineDownloadRequest* download) {
                    asked = true;
                    // The state is copied inside the handler, so the test does not need the
                    // download object afterwards.
                    state = download->state();
                });
        browser.view().navigate(url("/download"));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
        QCOMPARE(state, QWebEngineDownloadRequest::DownloadCancelled);
        // The page stays, and stays pickable.
        QTRY_VERIFY_WITH_TIMEOUT(!browser.view().controlSite().drawingSuspended(), 10000);
        // A cancelled download is not a failed page: the document shown before stays, with its
        // address and its good standing.
        QVERIFY(!browser.view().isErrorPage());
        QVERIFY(browser.view().locationUrl().endsWith(QStringLiteral("/dialogs.html")));
    }

    // The order of the two checks matters. The channel may take a while to appear, so the
    // program's world is asked repeatedly; only once it has the names does their absence from the
    // page's world mean anything.
    void pageScriptsCannotReachTheChannel() {
        MemoryProfile profile;
        Browser browser(profile);
        browser.view().setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        QVERIFY(browser.load(url("/probe.html")));
        // typeof gives "undefined" for a name that does not exist instead of throwing, so the same
        // probe runs in both worlds. The last entry tests window.qt first, since reading a
        // property of undefined would throw.
        const QString probe = QStringLiteral(
            "[typeof qt, typeof window.qt, typeof QWebChannel, typeof lumettaPicking,"
            " typeof (window.qt && window.qt.webChannelTransport)].join(',')");
        // The program's own world has them ...
        QTRY_COMPARE_WITH_TIMEOUT(
            browser.pageScript(probe, QWebEngineScript::ApplicationWorld).toString(),
            QStringLiteral("object,object,function,object,object"), 10000);
        // ... the page's world does not.
        QCOMPARE(browser.pageScript(probe).toString(),
                 QStringLiteral("undefined,undefined,undefined,undefined,undefined"));
    }

private:
    // Turns a path into a full address on the test server. Usable only after initTestCase has made
    // the server.
    QString url(const QString& path) const {
        return QString::fromStdString(server_->url(path.toStdString()));
    }

    // Made once in initTestCase and kept for all tests; its port is part of the addresses they
    // compare.
    std::unique_ptr<LoopbackSiteServer> server_;
};

QTEST_MAIN(BrowserViewTest)
#include "browser_view_test.moc"

// Element picking in the browser view, on a fake browser control: when the
// outline is drawn and when it is not, which context menu a right click
// gets, what a catch sends, what the property sheet shows, and the refusal
// of new windows.
#include "browser/element_property_sheet.h"
#include "browser/ie_com_ctrl_sink.h"
#include "browser/mfcie_view.h"
#include "browser/string_table.h"
#include "fake_browser_control.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace lumetta::ui;
using lumetta::ui::test::FakeBrowserControl;

namespace {

// Fires page events at an MfcieView through a FakeBrowserControl and reads back what the view did.
// A typical test builds a ViewFixture, sets collection mode, calls load for a whole navigation and
// emits a mouse move with offsets from this helper. That move makes an element current, which the
// catch and property commands need. rightClick handles the context menu, which opens from the
// event loop. The view owns the fake control while the tests keep a plain pointer to it, and the
// view asks for the session state through a callback, so a test can flip it at any point.
ElementOffsets offsetsAt(int left, int top, int width, int height) {
    ElementOffsets offsets;
    offsets.offsetLeft = left;
    offsets.offsetTop = top;
    offsets.offsetWidth = width;
    offsets.offsetHeight = height;
    return offsets;
}

// The session callback captures this, so the fixture has to stay where it was built: moving it
// would leave the view reading the old object.
struct ViewFixture {
    ViewFixture() {
        auto owned = std::make_unique<FakeBrowserControl>();
        // Taken before the std::move below, after which owned is null.
        control = owned.get();
        view = std::make_unique<MfcieView>(std::move(owned), BrowserSettings{});
        view->setSessionCurrent([this] { return sessionCurrent; });
        view->resize(400, 300);
        view->show();
    }
    // Not owned here. It points at the control handed to the view, so it must not be used once the
    // view is gone.
    FakeBrowserControl* control = nullptr;
    std::unique_ptr<MfcieView> view;
    // Read again at each call of the callback, so setting it takes effect without telling the
    // view.
    bool sessionCurrent = false;
};

// Right-clicks the page and returns the texts of the menu that opened
// (empty when none did), closing it by choosing `choose` when given.
QStringList rightClick(ViewFixture& fixture, const QString& choose = QString()) {
    QStringList texts;
    bool sawMenu = false;
    // A timer also fires inside a nested event loop, so the menu is found and closed even if
    // opening it blocks the code that asked for it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        sawMenu = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!choose.isEmpty() && action->text() == choose) {
                chosen = action;
            }
        }
        // Stopped before the menu is acted on: a chosen command may run an event loop of its own,
        // and another tick there could add the texts a second time.
        poll.stop();
        if (chosen != nullptr) {
            // Return triggers the active action, so the chosen one has to be made active first.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    poll.start();
    emit fixture.control->documentContextMenu();
    // The menu is opened from the event loop; give it a bounded chance.
    for (int i = 0; i < 25 && !sawMenu; ++i) {
        // Up to 25 waits of 20 ms, about half a second. A call that expects no menu spends all of
        // it.
        QTest::qWait(20);
    }
    poll.stop();
    return texts;
}

} // namespace

class PickingViewTest : public QObject {
    Q_OBJECT
private slots:
    void outlineFollowsTheMouseOnlyWhilePickingIsLive() {
        ViewFixture fixture;
        FakeBrowserControl& control = *fixture.control;
        // Auto mode: no sink, nothing drawn, the page's own menu stays.
        control.load("http://a.test/", "A");
        QVERIFY(fixture.view->sink() == nullptr);
        QVERIFY(!control.menuCancelled);
        emit control.documentMouseMove(offsetsAt(10, 20, 30, 40));
        QVERIFY(!control.outline.has_value());

        // Collection mode on the page already shown.
        fixture.view->setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        QVERIFY(fixture.view->sink() != nullptr);
        QVERIFY(control.menuCancelled);
        // Picking works on the page loaded before the mode changed; no new navigation is needed.
        emit control.documentMouseMove(offsetsAt(10, 20, 30, 40));
        // Left, top, width and height go into the rectangle in that order. value_or turns a
        // missing outline into a failed comparison instead of a read of an empty optional.
        QCOMPARE(control.outline.value_or(QRect()), QRect(10, 20, 30, 40));

        // A navigation hides it and suspends drawing until the document is
        // complete.
        emit control.beforeNavigate(QUrl("http://a.test/next"));
        QVERIFY(!control.outline.has_value());
        emit control.documentMouseMove(offsetsAt(1, 2, 30, 40));
        QVERIFY(!control.outline.has_value());
        // Does by hand what load does in one go, because a mouse move had to be fired between the
        // start of the navigation and its completion.
        control.url = "http://a.test/next";
        control.title = "Next";
        emit control.downloadComplete();
        emit control.documentComplete(QUrl(control.url));
        emit control.documentMouseMove(offsetsAt(1, 2, 30, 40));
        QCOMPARE(control.outline.value_or(QRect()), QRect(1, 2, 30, 40));

        // Resizing clears it.
        fixture.view->resize(500, 320);
        // The new size has to differ from the fixture's 400x300, since Qt sends no resize event
        // for an unchanged size.
        QVERIFY(!control.outline.has_value());

        // A "not found" error suspends drawing.
        emit control.documentMouseMove(offsetsAt(1, 2, 30, 40));
        emit control.navigateError(QUrl("http://nowhere.test/"), true);
        QVERIFY(!control.outline.has_value());
        // No document follows the error, so the suspension is lifted by hand. Otherwise the
        // session check below would pass only because drawing was still suspended.
        fixture.view->controlSite().setDrawingSuspended(false);
        fixture.view->controlSite().clearHighlight();

        // Nothing while a session is current, nor on an error page.
        fixture.sessionCurrent = true;
        emit control.documentMouseMove(offsetsAt(5, 5, 30, 40));
        QVERIFY(!control.outline.has_value());
        fixture.sessionCurrent = false;
        // The title alone marks the error page: load sets document to true here, and the spaces
        // around the text do not hide it.
        control.load("http://a.test/missing", " No Page To Display ");
        emit control.documentMouseMove(offsetsAt(5, 5, 30, 40));
        QVERIFY(!control.outline.has_value());

        // Back to auto mode: the sink goes, the behaviour is removed.
        control.load("http://a.test/", "A");
        emit control.documentMouseMove(offsetsAt(5, 5, 30, 40));
        // Makes sure an outline exists, so that the switch to auto mode is seen to remove it.
        QVERIFY(control.outline.has_value());
        fixture.view->setWorkMode(MfcieView::WORK_MODE_AUTO);
        QVERIFY(fixture.view->sink() == nullptr);
        QVERIFY(!control.outline.has_value());
        QVERIFY(!control.menuCancelled);
    }

    void collectionMenuOnlyWhenPickingIsPossible() {
        ViewFixture fixture;
        FakeBrowserControl& control = *fixture.control;
        control.load("http://a.test/", "A");

        QVERIFY(rightClick(fixture).isEmpty()); // auto mode: the program shows nothing

        fixture.view->setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        // "-" is what rightClick records for a separator, so the comparison covers the grouping as
        // well as the order of the items.
        const QStringList expected{uiText(124), "-",         uiText(121), "-",
                                   uiText(123), uiText(122), "-",         uiText(125)};
        QCOMPARE(rightClick(fixture), expected);
        QCOMPARE(expected.first(), QStringLiteral("Catch Only Text"));

        fixture.sessionCurrent = true;
        QVERIFY(rightClick(fixture).isEmpty());
        QVERIFY(control.menuCancelled); // and the page's own menu is cancelled too
        fixture.sessionCurrent = false;

        // The document exists and only the title tells of the error, the reverse of the next case.
        control.load("http://a.test/x", "HTTP 404 Not Found");
        QVERIFY(rightClick(fixture).isEmpty());
        // The title is harmless here, so the missing document alone keeps the menu away.
        control.load("http://a.test/y", "y", false); // no document
        QVERIFY(rightClick(fixture).isEmpty());
    }

    void catchSendsTheSnapshotWithThePage() {
        ViewFixture fixture;
        FakeBrowserControl& control = *fixture.control;
        fixture.view->setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        control.load("http://a.test/page.html", "The Page");
        ElementSnapshot snapshot;
        snapshot.self.tag = "div";
        snapshot.innerText = "caught";
        snapshot.descendants.push_back({"a", "http://a.test/b.html", "", ""});
        // The fake answers a snapshot request at once from this field, so it is filled before the
        // catch.
        control.snapshot = snapshot;
        // Makes an element current; without it the menu command would have nothing to catch.
        emit control.documentMouseMove(offsetsAt(1, 1, 10, 10));

        // Attached before the click, since a spy records only what is emitted after it is
        // connected.
        QSignalSpy caught(fixture.view.get(), &MfcieView::catchElement);
        rightClick(fixture, uiText(123));
        QTRY_COMPARE_WITH_TIMEOUT(caught.size(), 1, 5000);
        // Menu item 123 sends catch type 2. The arguments after it are the snapshot, the page
        // address and the page title.
        QCOMPARE(caught[0][0].toInt(), 2);
        const auto sent = caught[0][1].value<ElementSnapshot>();
        QCOMPARE(sent.innerText, std::string("caught"));
        QCOMPARE(sent.descendants.at(0).href, std::string("http://a.test/b.html"));
        QCOMPARE(caught[0][2].toString(), QStringLiteral("http://a.test/page.html"));
        QCOMPARE(caught[0][3].toString(), QStringLiteral("The Page"));

        // Once the highlight is cleared there is no current element.
        fixture.view->controlSite().clearHighlight();
        // The fake still holds a snapshot, so it is the lack of a current element that keeps the
        // count at 1.
        fixture.view->collectionCommand(121);
        QCOMPARE(caught.size(), 1);
    }

    void propertySheetShowsTagRectangleAndInnerHtml() {
        ElementSnapshot snapshot;
        snapshot.self.tag = "td";
        snapshot.innerHtml = "<b>cell</b>\nsecond line";
        snapshot.offsetLeft = 12;
        snapshot.offsetTop = 7;
        snapshot.offsetWidth = 100;
        snapshot.offsetHeight = 30;
        // Built straight from a snapshot, with no view or control involved.
        ElementPropertySheet sheet(snapshot);
        const QString shots = qEnvironmentVariable("LUMETTA_BROWSER_SHOTS");
        // With the variable set, a picture of the sheet is saved into that folder; without it the
        // sheet is never shown and the checks below work on the hidden widgets.
        if (!shots.isEmpty()) {
            sheet.show();
            sheet.grab().save(shots + QStringLiteral("/property_sheet.png"));
        }
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Element Property"));
        auto* tabs = sheet.findChild<QTabWidget*>();
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Element"));
        // The fields are found by object name, and the quotation marks are part of the displayed
        // text.
        QCOMPARE(sheet.findChild<QLineEdit*>("tagName1147")->text(), QStringLiteral("\"td\""));
        // The second corner is left plus width and top plus height: 12 + 100 = 112 and 7 + 30 =
        // 37.
        QCOMPARE(sheet.findChild<QLineEdit*>("rectangle1149")->text(),
                 QStringLiteral("(12,7)-(112,37),100x30"));
        auto* raw = sheet.findChild<QPlainTextEdit*>("rawData1134");
        QCOMPARE(raw->toPlainText(), QStringLiteral("<b>cell</b>\nsecond line"));
        QVERIFY(raw->isReadOnly());
    }

    void elementPropertyOpensTheSheetModally() {
        ViewFixture fixture;
        FakeBrowserControl& control = *fixture.control;
        fixture.view->setWorkMode(MfcieView::WORK_MODE_COLLECTION);
        control.load("http://a.test/", "A");
        ElementSnapshot snapshot;
        snapshot.self.tag = "p";
        control.snapshot = snapshot;
        emit control.documentMouseMove(offsetsAt(1, 1, 10, 10));
        QString shownTag;
        // Queued before the command, because that call does not return while the sheet is open.
        // The timer fires inside the sheet's own event loop, reads the tag and rejects the sheet,
        // which lets the command return.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* sheet = qobject_cast<ElementPropertySheet*>(modal)) {
                shownTag = sheet->findChild<QLineEdit*>("tagName1147")->text();
                sheet->reject();
            }
        });
        fixture.view->collectionCommand(MfcieView::ID_ELEMENT_PROPERTY);
        // shownTag stays empty when no property sheet was modal, so this also proves that the
        // sheet opened.
        QCOMPARE(shownTag, QStringLiteral("\"p\""));
    }

    void newWindowsAreRefusedAndAnActiveLinkLoadsHere() {
        ViewFixture fixture;
        FakeBrowserControl& control = *fixture.control;
        QSignalSpy address(fixture.view.get(), &MfcieView::addressChanged);
        // activeLink is still empty, so there is nothing to load: the request must change neither
        // the page nor the address.
        emit control.newWindowRequested();
        QVERIFY(control.navigated.empty());
        QCOMPARE(address.size(), 0);

        control.activeLink = "http://a.test/linked.html";
        emit control.newWindowRequested();
        QCOMPARE(control.navigated, std::vector<QString>{"http://a.test/linked.html"});
        QCOMPARE(address.size(), 1);
        QCOMPARE(address[0][0].toString(), QStringLiteral("http://a.test/linked.html"));

        // A web page's link to a local file or a script is not followed.
        control.url = "http://a.test/";
        for (const char* link : {"file:///etc/passwd", "javascript:alert(1)"}) {
            control.activeLink = QString::fromLatin1(link);
            emit control.newWindowRequested();
        }
        // Still the single navigation from the http link above, so neither of the two was loaded.
        QCOMPARE(control.navigated.size(), size_t(1));
    }
};

QTEST_MAIN(PickingViewTest)
#include "picking_view_test.moc"

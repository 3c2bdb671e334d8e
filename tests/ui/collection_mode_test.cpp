// Collection mode from end to end in the desktop program: browse a loopback
// site in the embedded browser, catch an element on each of two pages with
// real mouse events and the collection menu, start the download from the
// collection dialog, and read the finished book.
#include "book/collection/collection_pages.h"
#include "browser/anchors_bar_content.h"
#include "browser/html_control_site.h"
#include "browser/mfcie_view.h"
#include "browser/string_table.h"
#include "browser/web_engine_control.h"
#include "job/options_store.h"
#include "job/profile_memory.h"
#include "support/loopback_site_server.h"
#include "ui/collection_download_dialog.h"
#include "ui/command_ids.h"
#include "ui/dock_bar.h"
#include "ui/main_frame.h"
#include "ui/work_mode_selector.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chm_lib.h>

#include <map>
#include <memory>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::test_support::LoopbackSiteServer;

namespace {

// Lets unique_ptr close the book on each return from readBook; unique_ptr does not call it for a
// null pointer, so a failed open is fine.
struct ChmCloser {
    void operator()(chmFile* file) const { chm_close(file); }
};

// Every file of a compiled book, by its name inside the book.
std::map<std::string, std::string> readBook(const QString& path) {
    std::map<std::string, std::string> files;
    std::unique_ptr<chmFile, ChmCloser> book(chm_open(QFile::encodeName(path).constData()));
    // An unreadable book gives an empty map, which the test checks for before looking up names.
    if (!book) {
        return files;
    }
    // The enumeration leaves out the internal files; #SYSTEM is asked for.
    std::vector<std::string> names{"/#SYSTEM"};
    // A C callback cannot capture, so the list of names travels through the context pointer. The
    // contents are read afterwards in a second pass.
    chm_enumerate(
        book.get(), CHM_ENUMERATE_NORMAL,
        [](chmFile*, chmUnitInfo* unit, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(unit->path);
            return CHM_ENUMERATOR_CONTINUE;
        },
        &names);
    for (const std::string& name : names) {
        chmUnitInfo unit;
        if (chm_resolve_object(book.get(), name.c_str(), &unit) != CHM_RESOLVE_SUCCESS) {
            continue;
        }
        // Sized to the full length beforehand, because the library writes straight into this
        // buffer.
        std::string bytes(unit.length, '\0');
        chm_retrieve_object(book.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(unit.length));
        files[name] = bytes;
    }
    return files;
}

// The default topic recorded in a book's #SYSTEM file (entry code 2).
std::string defaultTopic(const std::string& system) {
    std::size_t at = 4; // the version
    // Each entry is a two-byte code, a two-byte length, both low byte first, and then the data.
    // The bytes 02 00 0B 00 mean code 2 with 11 bytes, enough for "index.html" and its zero.
    while (at + 4 <= system.size()) {
        // Without the unsigned cast a byte above 127 could become negative and spoil the code or
        // length.
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(system[i]); };
        const unsigned code = byte(at) | (byte(at + 1) << 8);
        const unsigned length = byte(at + 2) | (byte(at + 3) << 8);
        at += 4;
        // A length that runs past the end stops the walk, and the result is then an empty string.
        if (at + length > system.size()) {
            break;
        }
        if (code == 2) {
            return std::string(system.c_str() + at); // up to its terminating zero
        }
        at += length;
    }
    return {};
}

// Holds the main window and drives it as a user would, with page loads, mouse moves and menu
// picks. The steps report failure by returning false, so the test can check them with QVERIFY.
class Program {
public:
    // Takes its options from the shared OptionsStore, so initTestCase must have set them before a
    // Program is built.
    explicit Program(Profile& profile)
        : frame(*OptionsStore::instance().downloadOptions(),
                *OptionsStore::instance().systemOptions(), profile) {
        // Records what the program would open instead of opening it; the test waits for the
        // finished book to appear in this list.
        frame.setOpener([this](const QString& target) { opened << target; });
        frame.resize(1100, 800);
        frame.show();
    }

    MfcieView& view() { return *frame.browserView(); }
    WebEngineControl& control() { return static_cast<WebEngineControl&>(view().control()); }
    // Qt WebEngine takes input through a child widget that is the view's focus proxy, so mouse
    // events have to go there and not to the view.
    QWidget* mouseTarget() { return control().view()->focusProxy(); }

    bool load(const QString& url) {
        // The spy exists before navigation starts, so a quick completion is not missed.
        QSignalSpy complete(&view().control(), &WebBrowserControl::documentComplete);
        view().navigate(url);
        return complete.wait(30000);
    }

    // A point a few pixels inside the top left corner of the element `id`.
    QPoint insideCornerOf(const QString& id) {
        QVariant result;
        bool done = false;
        // The script's result arrives later through the event loop, so the loop below keeps events
        // running, for at least 10 s (500 times 20 ms) if nothing comes.
        control().page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('%1')"
                           ".getBoundingClientRect();return [r.left, r.top];})()")
                .arg(id),
            [&](const QVariant& value) {
                result = value;
                done = true;
            });
        for (int i = 0; i < 500 && !done; ++i) {
            QTest::qWait(20);
        }
        const QVariantList corner = result.toList();
        // The corner is relative to the visible page area, as mouse positions are. A corner at
        // (8.4, 20.6) gives the point (12, 25).
        return QPoint(qRound(corner.value(0).toDouble()) + 4,
                      qRound(corner.value(1).toDouble()) + 4);
    }

    // Moves the mouse to `point` until something is outlined there, then
    // right-clicks and picks `command` from the collection menu.
    bool catchAt(QPoint point, int command) {
        bool outlined = false;
        for (int i = 0; i < 200 && !outlined; ++i) {
            // Shifts by one pixel on every other round, so each call is a real movement and not a
            // repeat of the same position.
            QTest::mouseMove(mouseTarget(), point + QPoint(i % 2, 0));
            QTest::qWait(25);
            outlined = !view().controlSite().highlightRectangle().isEmpty();
        }
        if (!outlined) {
            return false;
        }
        QSignalSpy caught(&view(), &MfcieView::catchElement);
        QTimer poll;
        poll.setInterval(20);
        // Set up before the click because an open menu may run its own event loop; the timer still
        // fires there, while the code after the click would have to wait.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Null when no popup is open yet or the popup is not a menu; the next tick looks
            // again.
            if (menu == nullptr) {
                return;
            }
            // Stopped before the key press, so events handled during it cannot start this handler
            // again.
            poll.stop();
            for (QAction* action : menu->actions()) {
                // The entry is found by its text from the string table; making it the active one
                // lets the Return key below choose it.
                if (action->text() == uiText(command)) {
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        QTest::mouseClick(mouseTarget(), Qt::RightButton, {}, point);
        return caught.wait(20000);
    }

    MainFrame frame;
    QStringList opened;
};

} // namespace

// Qt Test calls initTestCase once before the test itself. The temporary home and the profile are
// members, so they outlive the Program that uses them.
class CollectionModeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Names the source tree; the fixture site is read from below it, so the test cannot run
        // without it.
        QVERIFY(!qEnvironmentVariableIsEmpty("LUMETTA_TEST_SOURCE"));
        QVERIFY(home_.isValid());
        // Redirected before this test first touches OptionsStore, so paths taken from these
        // variables lead into the temporary folder and not the user's own home.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
        OptionsStore& store = OptionsStore::instance();
        store.loadDefaults();
        // Both formats are made by one job; the test reads the .chm first and the .epub after it.
        store.systemOptions()->DOWN_MODE = OUTPUT_CHM | OUTPUT_EPUB;
        store.systemOptions()->USE_WARZARD = 0;
        store.systemOptions()->APP_WORK_MODE = 1;
    }

    void caughtElementsOfTwoPagesBecomeABook() {
        const std::string site = qEnvironmentVariable("LUMETTA_TEST_SOURCE").toStdString() +
                                 "/tests/fixtures/collection_site";
        LoopbackSiteServer server("127.0.0.1", site);
        const auto url = [&](const char* path) { return QString::fromStdString(server.url(path)); };
        Program program(profile_);
        MainFrame& frame = program.frame;

        // The work-mode selector turns collection mode on: the bar shows.
        frame.workModeSelector()->list()->setCurrentIndex(0);
        // Emitted by hand to stand for the user's pick of the first entry.
        emit frame.workModeSelector()->modePicked(0);
        QTRY_VERIFY(frame.collectionBar()->isVisible());

        QVERIFY(program.load(url("/alpha.html")));
        // The number is the string table id of the menu entry to pick; catchAt compares its text
        // with the entries. The second page uses a different entry.
        QVERIFY(program.catchAt(program.insideCornerOf("story"), 121));
        QVERIFY(program.load(url("/beta.html")));
        QVERIFY(program.catchAt(program.insideCornerOf("guide"), 123));
        AnchorsBarContent* collection = frame.collection();
        QCOMPARE(collection->pageCount(), 2);
        const CollectionOutline outline = collection->outline();
        QCOMPARE(QString::fromStdString(outline.pages[0].name), QStringLiteral("Alpha News"));
        QCOMPARE(QString::fromStdString(outline.pages[1].name), QStringLiteral("Beta Guide"));

        // New Download opens the collection dialog; its Ok starts the job.
        QTemporaryDir save;
        bool started = false;
        // Queued before the action is triggered, because the modal dialog keeps trigger from
        // returning until it is closed; this code runs inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog =
                qobject_cast<CollectionDownloadDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            // The status text contains "%d", which must have been filled with the number of caught
            // pages, 2.
            QCOMPARE(dialog->statusText()->text(),
                     uiText(135).replace(QStringLiteral("%d"), QStringLiteral("2")));
            dialog->saveEdit()->setText(save.path() + "/caught.job");
            dialog->accept();
            started = true;
        });
        frame.action(cmd::ID_NEW_DOWNLOAD)->trigger();
        // A failed QVERIFY inside the lambda only leaves the lambda; this flag lets the test
        // itself stop as well.
        QVERIFY(started);

        // The paths follow from the job name: "caught.job" leads to the folder
        // caught/caught_WEB_SRC and the book caught.chm in it.
        const QString source = save.path() + "/caught/caught_WEB_SRC";
        const QString book = source + "/caught.chm";
        QTRY_VERIFY_WITH_TIMEOUT(program.opened.contains(book), 120000);
        // The book can be opened before the session has ended, so the files are examined only once
        // no session is left.
        QTRY_VERIFY_WITH_TIMEOUT(frame.sessions().current() == nullptr, 10000);

        // The links the caught elements carry were fetched; the page that
        // was only linked from outside them was not.
        // The caught pages were written where the site's pages belong.
        const std::vector<std::string> written = CollectedPages();
        QCOMPARE(written.size(), std::size_t{2});
        const QString hostFolder = QFileInfo(QString::fromStdString(written[0])).absolutePath();
        QCOMPARE(QFileInfo(QString::fromStdString(written[0])).fileName(),
                 QStringLiteral("alpha.html"));
        // The site's folder name is taken from where the first page was written, not spelled out;
        // the same name is the prefix inside the book and the EPUB.
        const QString host = QDir(source).relativeFilePath(hostFolder);
        QVERIFY(QFile::exists(hostFolder + "/docs/detail.html"));
        QVERIFY(QFile::exists(hostFolder + "/docs/more.html"));
        QVERIFY(QFile::exists(hostFolder + "/pics/logo.png"));
        // Proves that the download followed only links inside the caught elements.
        QVERIFY(!QFile::exists(hostFolder + "/docs/skipped.html"));

        const std::map<std::string, std::string> files = readBook(book);
        QVERIFY(!files.empty());
        // at throws if the name is missing, so a book without this file fails here.
        QCOMPARE(defaultTopic(files.at("/#SYSTEM")), std::string("index.html"));
        const std::string index = files.at("/index.html");
        QVERIFY(index.find("Alpha News") != std::string::npos);
        QVERIFY(index.find("Beta Guide") != std::string::npos);
        const std::string alpha = files.at("/" + host.toStdString() + "/alpha.html");
        QVERIFY(alpha.find("Caught story of Alpha.") != std::string::npos);
        // Text of the same page outside the caught element must not reach the book.
        QVERIFY(alpha.find("Alpha heading, not caught") == std::string::npos);
        // Links to fetched files must be relative to the page, or they would not work inside the
        // book.
        QVERIFY(alpha.find("href=\"./docs/detail.html\"") != std::string::npos);
        QVERIFY(alpha.find("src=\"./pics/logo.png\"") != std::string::npos);
        // The script link keeps its text, but its target is replaced by a single blank.
        QVERIFY(alpha.find("<a href=\" \">script link</a>") != std::string::npos);
        const std::string beta = files.at("/" + host.toStdString() + "/beta.html");
        QVERIFY(beta.find("Caught guide of Beta.") != std::string::npos);
        // The part after "#" has to survive when the link is rewritten.
        QVERIFY(beta.find("href=\"./docs/more.html#part2\"") != std::string::npos);
        QVERIFY(beta.find("skipped") == std::string::npos);
        QVERIFY(files.count("/" + host.toStdString() + "/docs/detail.html") == 1);

        // The EPUB of the same job holds the index page and the caught pages
        // (the zip's directory names its files in plain text).
        QFile epub(source + "/caught.epub");
        QVERIFY(epub.open(QIODevice::ReadOnly));
        const QByteArray zip = epub.readAll();
        QVERIFY(zip.startsWith("PK"));
        QVERIFY(zip.contains("EPUB/index.xhtml"));
        // Pages get the ending .xhtml in the EPUB but keep the same folder as in the .chm.
        QVERIFY(zip.contains(("EPUB/" + host + "/alpha.xhtml").toUtf8()));
        QVERIFY(zip.contains(("EPUB/" + host + "/beta.xhtml").toUtf8()));
        // Caught HTML wrapped into start pages is still a valid book.
        if (QFile::exists(QStringLiteral("/usr/share/java/epubcheck.jar"))) {
            // Where the checker is not installed this step is left out and the test can still
            // pass.
            QProcess check;
            // Joins both output streams, so the report holds the messages whichever stream they
            // were written to.
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start(QStringLiteral("java"),
                        {QStringLiteral("-jar"), QStringLiteral("/usr/share/java/epubcheck.jar"),
                         epub.fileName()});
            QVERIFY(check.waitForFinished(120000));
            const QString report = QString::fromUtf8(check.readAll());
            // The exit code and the message are both required, so a report that lists warnings
            // fails too; the full report is printed on failure.
            QVERIFY2(check.exitCode() == 0 && report.contains("No errors or warnings detected"),
                     qPrintable(report));
        }
    }

private:
    QTemporaryDir home_;
    MemoryProfile profile_;
};

QTEST_MAIN(CollectionModeTest)
#include "collection_mode_test.moc"

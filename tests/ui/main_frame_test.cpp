// The main frame: its command rules, where it opens, and the close of the
// program with idle, paused and running sessions.
#include "browser/anchor_tree.h"
#include "browser/anchors_bar_content.h"
#include "browser/mfcie_view.h"
#include "browser/pad_frame.h"
#include "job/download_history.h"
#include "job/download_options.h"
#include "job/profile_memory.h"
#include "job/system_options.h"
#include "ui/command_ids.h"
#include "ui/command_rules.h"
#include "ui/dock_bar.h"
#include "ui/main_frame.h"
#include "ui/window_placement.h"
#include "ui/work_mode_selector.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace lumetta;
using namespace lumetta::ui;

namespace {

// Answers the next modal message box with `button` and records its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text) {
    // Call it before the action that opens the box, which blocks until the box is answered. It
    // arms itself again until a message box is up, and `text` must stay valid until then.
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            answerNextBox(button, text);
            return;
        }
        *text = box->text();
        box->button(button)->click();
    });
}

// True for anything stat() can reach, a folder as well as a file.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// The frame changes the options it is given, as the mode check below shows, so in each slot they
// are declared before the frame and outlive it. The profile, the temporary home and the download
// history are shared between slots.
class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Nothing the frame does may reach the user's own files.
        QVERIFY(home_.isValid());
        // Done before the first frame is built, so that paths taken from these variables already
        // point into the temporary folder.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
    }

    void commandRules_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("collection");
        QTest::addColumn<bool>("enabled");
        using namespace cmd;
        // A current session blocks a new download and a change of the work mode, whatever the mode
        // is.
        QTest::newRow("new download idle") << ID_NEW_DOWNLOAD << false << false << true;
        QTest::newRow("new download working") << ID_NEW_DOWNLOAD << true << false << false;
        QTest::newRow("work mode idle") << ID_WORK_MODE_LIST << false << true << true;
        QTest::newRow("work mode working") << ID_WORK_MODE_LIST << true << true << false;
        // The reverse of the two commands above: there must be a session to refresh.
        QTest::newRow("refresh idle") << ID_SESSION_REFRESH << false << false << false;
        QTest::newRow("refresh working") << ID_SESSION_REFRESH << true << false << true;
        // This one depends on the mode. Together with the check further down, it must stay grey in
        // auto mode even if the bar is showing.
        QTest::newRow("anchor bar auto") << ID_VIEW_ANCHOR_BAR << false << false << false;
        QTest::newRow("anchor bar collection") << ID_VIEW_ANCHOR_BAR << true << true << true;
        // The last three must stay enabled while a session works.
        QTest::newRow("recent working") << ID_RECENT_DOWNLOAD << true << false << true;
        QTest::newRow("options working") << ID_DOWNLOAD_OPTIONS << true << true << true;
        QTest::newRow("exit working") << ID_APP_EXIT << true << false << true;
    }
    void commandRules() {
        QFETCH(int, id);
        QFETCH(bool, working);
        QFETCH(bool, collection);
        QFETCH(bool, enabled);
        // The rule is a plain function of this state, so the table needs no window.
        FrameState state;
        state.hasCurrentSession = working;
        state.collectionMode = collection;
        QCOMPARE(commandEnabled(id, state), enabled);
    }

    void placement_data() {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QRect>("placed");
        const QSize created(1024, 640);
        // Centred: (1280 - 1024) / 2 = 128 and (800 - 640) / 2 = 80. The two desktops whose sides
        // are 16 to 10 keep the created size; the rest of the rows get 800 x 500.
        QTest::newRow("1280x800 keeps its size")
            << QSize(1280, 800) << QRect(QPoint(128, 80), created);
        QTest::newRow("1920x1200 keeps its size")
            << QSize(1920, 1200) << QRect(QPoint(448, 280), created);
        // The smaller size is centred as well: (1280 - 800) / 2 = 240 and (1024 - 500) / 2 = 262.
        QTest::newRow("1280x1024") << QSize(1280, 1024) << QRect(240, 262, 800, 500);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(560, 290, 800, 500);
        // Centring would give -80 and -10. Both are raised to 0, so the top left corner stays on
        // the desktop and the window reaches over the right and lower edges.
        QTest::newRow("narrower than 800") << QSize(640, 480) << QRect(0, 0, 800, 500);
    }
    void placement() {
        QFETCH(QSize, desktop);
        QFETCH(QRect, placed);
        QCOMPARE(placeMainWindow(QRect(QPoint(0, 0), desktop), QSize(1024, 640)), placed);
    }

    void viewCommandsFollowTheBars() {
        SystemOptions system;
        // Mode 1 is auto mode, in which the collection bar starts hidden; mode 0, picked further
        // down, is collection mode.
        system.APP_WORK_MODE = 1;
        DownloadOptions download;
        MainFrame frame(download, system, profile_);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(!frame.collectionBar()->isVisible());
        frame.updateCommands();
        QVERIFY(frame.action(cmd::ID_VIEW_PROJECT_BAR)->isChecked());
        // Triggering hides the bar and clears the check mark in one go; no further
        // updateCommands() is needed. The second trigger brings the bar back.
        frame.action(cmd::ID_VIEW_PROJECT_BAR)->trigger();
        QVERIFY(!frame.projectBar()->isVisible());
        QVERIFY(!frame.action(cmd::ID_VIEW_PROJECT_BAR)->isChecked());
        frame.action(cmd::ID_VIEW_PROJECT_BAR)->trigger();
        QVERIFY(frame.projectBar()->isVisible());

        // Grey in auto mode even while the collection bar floats and shows.
        frame.collectionBar()->setFloating(true);
        // Shown directly, past the command. The check mark tells whether the bar is visible, while
        // the mode alone decides if the command can be used, so a command can be checked and grey
        // at once.
        frame.collectionBar()->show();
        frame.updateCommands();
        QVERIFY(!frame.action(cmd::ID_VIEW_ANCHOR_BAR)->isEnabled());
        QVERIFY(frame.action(cmd::ID_VIEW_ANCHOR_BAR)->isChecked());

        // Picking collection mode stores it and shows the bar.
        frame.collectionBar()->hide();
        frame.collectionBar()->setFloating(false);
        // Emitting the selector's signal stands in for the user's pick. The new mode must arrive
        // in the caller's own SystemOptions, not in a copy.
        emit frame.workModeSelector()->modePicked(0);
        QCOMPARE(system.APP_WORK_MODE, 0);
        QVERIFY(frame.collectionBar()->isVisible());
        QVERIFY(frame.action(cmd::ID_VIEW_ANCHOR_BAR)->isEnabled());
        // The browser's picking follows the mode.
        QVERIFY(frame.browserView()->sink() != nullptr);
        // Back in auto mode the bar goes and the view loses its sink, so picked elements have no
        // receiver.
        emit frame.workModeSelector()->modePicked(1);
        QVERIFY(!frame.collectionBar()->isVisible());
        QVERIFY(frame.browserView()->sink() == nullptr);
    }

    // The browser fills the client area; the browser's catches land in the
    // collection bar, and the Delete key cuts there.
    void theBrowserAndTheCollectionBarAreWiredIn() {
        SystemOptions system;
        system.APP_WORK_MODE = 0;
        DownloadOptions download;
        MainFrame frame(download, system, profile_);
        // The central widget is compared by identity and then by object name.
        QCOMPARE(frame.centralWidget(), static_cast<QWidget*>(frame.padFrame()));
        QCOMPARE(frame.centralWidget()->objectName(), QStringLiteral("PadFrame"));
        QVERIFY(frame.browserView()->sink() != nullptr);

        ElementSnapshot caught;
        caught.self = {"p", "", "", ""};
        caught.outerHtml = "<p>caught</p>";
        caught.innerText = "caught";
        // Emitted by hand in place of a click on a page. The frame must have connected the view to
        // the collection, which then gains a page for the address.
        emit frame.browserView()->catchElement(0, caught, QStringLiteral("http://site.test/"),
                                               QStringLiteral("Site"));
        QCOMPARE(frame.collection()->pageCount(), 1);
        AnchorTree* tree = frame.collection()->tree();
        // The item two levels below the first top-level one is selected, since the cut works on
        // the current item. It is the single catch of its page, so the page goes with it and the
        // count falls back to 0.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        frame.action(cmd::ID_COLLECTION_CUT)->trigger();
        QCOMPARE(frame.collection()->pageCount(), 0);
    }

    void aCurrentSessionGreysNewDownloadAndTheSelector() {
        SystemOptions system;
        DownloadOptions download;
        MainFrame frame(download, system, profile_);
        // The frame's list takes the session over and hands back a reference, which remains usable
        // as long as the session is listed.
        DesktopSession& session =
            frame.sessions().add(std::make_unique<DesktopSession>(&frame.host()));
        // The state is set by hand, without a start. A paused session has to block the commands
        // just as a running one does.
        session.session().setState(STATE_PAUSED);
        frame.sessions().setCurrent(&session);
        frame.updateCommands();
        QVERIFY(!frame.action(cmd::ID_NEW_DOWNLOAD)->isEnabled());
        QVERIFY(!frame.workModeSelector()->isEnabled());
        QVERIFY(frame.action(cmd::ID_SESSION_REFRESH)->isEnabled());
        // The session is still listed and still paused here; what frees the commands is that none
        // is current.
        frame.sessions().setCurrent(nullptr);
        frame.updateCommands();
        QVERIFY(frame.action(cmd::ID_NEW_DOWNLOAD)->isEnabled());
        QVERIFY(frame.workModeSelector()->isEnabled());
        QVERIFY(!frame.action(cmd::ID_SESSION_REFRESH)->isEnabled());
        // Keeps a paused session from being left behind when the frame is destroyed.
        session.session().setState(STATE_STOPPED);
    }

    void closingWithIdleSessionsAsksNothingButKeepsTheirJobs() {
        SystemOptions system;
        DownloadOptions download;
        auto frame = std::make_unique<MainFrame>(download, system, profile_);
        frame->show();
        QTemporaryDir project;
        const std::string jobPath = project.path().toStdString() + "/site/site_WEB_SRC/site.job";
        DesktopSession& session =
            frame->sessions().add(std::make_unique<DesktopSession>(&frame->host()));
        QCOMPARE(session.start("http://127.0.0.1:9/", jobPath, 1),
                 DesktopSession::StartResult::Started);
        // Ends the session's thread, so the session is idle but still listed when the frame
        // closes.
        session.session().stopThread();
        QVERIFY(session.idle());
        bool asked = false;
        QTimer probe;
        // A message box would block close() in its own event loop, where this timer goes on
        // firing. The value stays true once a modal widget has been seen.
        connect(&probe, &QTimer::timeout,
                [&] { asked = asked || QApplication::activeModalWidget(); });
        probe.start(5);
        QVERIFY(frame->close());
        probe.stop();
        QVERIFY(!asked);
        // No question was asked, yet the close must have written the job and entered it in the
        // history.
        QVERIFY(fileExists(jobPath));
        // The history is one object for the whole program and may hold records of other slots, so
        // the job path is searched for instead of counting.
        const auto records = DownloadHistory::instance().records();
        QVERIFY(std::any_of(records.begin(), records.end(), [&](const HistoryRecord& record) {
            return record.jobPath == jobPath;
        }));
    }

    void closingWithAPausedSessionAsksAndCancelKeepsItRunning() {
        SystemOptions system;
        DownloadOptions download;
        MainFrame frame(download, system, profile_);
        frame.show();
        QTemporaryDir project;
        const std::string jobPath =
            project.path().toStdString() + "/paused/paused_WEB_SRC/paused.job";
        DesktopSession& session =
            frame.sessions().add(std::make_unique<DesktopSession>(&frame.host()));
        QCOMPARE(session.start("http://127.0.0.1:9/", jobPath, 2),
                 DesktopSession::StartResult::Started);
        // Started with 2 as its last argument, the session is paused as soon as start() returns.
        QCOMPARE(session.session().getState(), STATE_PAUSED);

        QString question;
        // Armed before close(), which does not return until the question is answered.
        answerNextBox(QMessageBox::Cancel, &question);
        // Cancel refuses the close: the window stays, the session is as it was, and neither
        // start() nor this attempt has written the job.
        QVERIFY(!frame.close());
        QCOMPARE(question,
                 QStringLiteral("Session is working....\nAre you sure to cancel download ?"));
        QCOMPARE(session.session().getState(), STATE_PAUSED);
        QVERIFY(!fileExists(jobPath));

        // The same question is answered with OK this time. By the time close() returns, the
        // session has been stopped, its thread has ended and its job is on disk, so all three can
        // be checked without waiting.
        answerNextBox(QMessageBox::Ok, &question);
        QVERIFY(frame.close());
        QCOMPARE(session.session().getState(), STATE_STOPPED);
        QVERIFY(!session.session().hasThread());
        QVERIFY(fileExists(jobPath));
    }

private:
    // Lives as long as the test object, so the folder the variables point to exists for every
    // slot.
    QTemporaryDir home_;
    // Declared here and not in the slots, so it outlives each frame that was given it.
    MemoryProfile profile_;
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"

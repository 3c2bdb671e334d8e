// Whole downloads driven from the desktop program, against a loopback copy
// of the bundled sample site: the rows of the progress grid, the conversion
// log and the book; pausing, resuming and cancelling from the task-control
// strip; closing the program while a session runs.
#include "job/options_store.h"
#include "job/profile_memory.h"
#include "support/loopback_site_server.h"
#include "ui/command_ids.h"
#include "ui/conversion_log_dialog.h"
#include "browser/history_combo_box.h"
#include "ui/main_frame.h"
#include "ui/new_download_wizard.h"
#include "ui/progress_grid_model.h"
#include "ui/task_control_strip.h"
#include "ui/workspace_tree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::test_support::LoopbackSiteServer;

namespace {

// Succeeds for anything stat() can reach, a folder included.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Answers the next modal message box with `button`.
void answerNextBox(QMessageBox::StandardButton button) {
    // Must be called before the action that opens the box, since that action blocks. The timer
    // fires in the box's own event loop; until a message box is the active modal widget, the
    // function arms itself again.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            answerNextBox(button);
            return;
        }
        // The box must offer the given button, as button() returns null for one it does not have.
        box->button(button)->click();
    });
}

std::string sampleSite() {
    return qEnvironmentVariable("LUMETTA_TEST_SOURCE").toStdString() + "/resources/sample-site";
}

} // namespace

// The slots share the temporary home, the profile and the single OptionsStore. An option changed
// in one slot therefore stays changed for the slots after it, as USE_WARZARD does.
class DesktopDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The sample site is found through the source folder (ctest sets it).
        QVERIFY(!qEnvironmentVariableIsEmpty("LUMETTA_TEST_SOURCE"));
        QVERIFY(home_.isValid());
        // The three variables are set before the OptionsStore is first asked for and before a
        // frame exists, so that paths derived from them lie in the temporary folder.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
        OptionsStore& store = OptionsStore::instance();
        store.loadDefaults();
        // Two different fields share the name DOWN_MODE: the one in the download options limits
        // which hosts are followed, the one in the system options below picks the output.
        store.downloadOptions()->DOWN_MODE = DOWN_MODE_SAME_HOST;
        // The CHM book only: the text folder and the EPUB book are not
        // what this test looks at.
        store.systemOptions()->DOWN_MODE = OUTPUT_CHM;
    }

    void aWholeDownloadShowsRowsTheConversionLogAndOpensTheBook() {
        // Server and save folder are declared before the frame, so they are destroyed after it and
        // remain there while the frame shuts down.
        LoopbackSiteServer server("127.0.0.1", sampleSite());
        QTemporaryDir save;
        // The name "sample" appears three times: as project folder, in the folder with the sources
        // and as the job file. The tree entry checked below carries the same name.
        const std::string jobPath = save.path().toStdString() + "/sample/sample_WEB_SRC/sample.job";
        OptionsStore& store = OptionsStore::instance();
        MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile_);
        QStringList opened;
        // Records what would be opened instead of starting a viewer. The book's path arriving here
        // is the sign that the download and the conversion are through.
        frame.setOpener([&](const QString& target) { opened << target; });
        frame.show();

        // Every file name the grid showed, and the lines of each conversion log.
        QSet<QString> rowFiles;
        ProgressGridModel* grid = frame.progressGridModel();
        // Reads column 0 of the first changed row, whichever column the change was in. Blank names
        // are left out, so clearing the grid adds nothing.
        connect(grid, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from) {
            const QString file = grid->index(from.row(), 0).data().toString().trimmed();
            if (!file.isEmpty()) {
                rowFiles << file;
            }
        });
        QStringList logLines;
        QTimer watch;
        // The log closes itself when its conversion ends, so its lines have to be copied while it
        // is up. The timer keeps firing inside the modal dialog's event loop.
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* log = qobject_cast<ConversionLogDialog*>(QApplication::activeModalWidget());
            if (log == nullptr) {
                return;
            }
            auto* list = log->findChild<QListWidget*>();
            // Starts at the number of lines already copied: with 3 kept and 5 in the list, rows 3
            // and 4 are added, so repeated ticks make no duplicates.
            for (int i = logLines.size(); list != nullptr && i < list->count(); ++i) {
                logLines << list->item(i)->text();
            }
        });
        watch.start(1);

        QVERIFY(frame.startAutoDownload(server.url("/index.html"), jobPath));
        // The session is current as soon as the start has returned; no event loop is needed in
        // between.
        DesktopSession* session = frame.sessions().current();
        QVERIFY(session != nullptr);
        QCOMPARE(frame.workspaceTree()->missionsItem()->childCount(), 1);
        QCOMPARE(frame.workspaceTree()->missionsItem()->child(0)->text(0),
                 QStringLiteral("sample"));

        const std::string book = save.path().toStdString() + "/sample/sample_WEB_SRC/sample.chm";
        // One limit covers the download, the conversion and the opening. The session may still be
        // current at that moment, so its end is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(opened.contains(QString::fromStdString(book)), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(frame.sessions().current() == nullptr, 10000);
        QVERIFY(fileExists(book));
        QVERIFY(rowFiles.contains(QStringLiteral("index.html")));
        QVERIFY(logLines.contains(QStringLiteral("Create HHC File...")));
        QVERIFY(logLines.contains(QStringLiteral("Create HHP File...")));
        // The ended session has left the tree; the grid is blank again.
        QCOMPARE(frame.workspaceTree()->missionsItem()->childCount(), 0);
        for (int row = 0; row < grid->rowCount(QModelIndex()); ++row) {
            QVERIFY(grid->index(row, 0).data().toString().trimmed().isEmpty());
        }
    }

    void theWizardWalkedToFinishStartsTheDownload() {
        LoopbackSiteServer server("127.0.0.1", sampleSite());
        QTemporaryDir save;
        const std::string jobPath = save.path().toStdString() + "/wiz/wiz_WEB_SRC/wiz.job";
        OptionsStore& store = OptionsStore::instance();
        // Makes the New Download command open the wizard. The store outlives this test, so the
        // setting remains.
        store.systemOptions()->USE_WARZARD = 1;
        MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile_);
        QStringList opened;
        frame.setOpener([&](const QString& target) { opened << target; });
        frame.show();
        QStringList titles;
        bool finished = false;
        // Queued before the command is triggered, because the modal wizard blocks trigger() until
        // it closes.
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<NewDownloadWizard*>(QApplication::activeModalWidget());
            // A failed check inside the lambda returns from the lambda alone; `finished` then
            // stays false and the test itself notices it below.
            QVERIFY(wizard != nullptr);
            NewDownloadPage* first = wizard->firstPage();
            first->setMode(1);
            first->urlBox()->setEditText(QString::fromStdString(server.url("/index.html")));
            // The file entered here is not where the job ends up: save/wiz.job becomes
            // save/wiz/wiz_WEB_SRC/wiz.job.
            first->saveEdit()->setText(save.path() + "/wiz.job");
            // Each title is noted before Next is clicked, which gives the first three; the fourth
            // is read after the loop, on the page that has the Finish button.
            for (int step = 0; step < 3; ++step) {
                titles << wizard->currentPage()->title();
                wizard->button(QWizard::NextButton)->click();
            }
            titles << wizard->currentPage()->title();
            wizard->button(QWizard::FinishButton)->click();
            finished = true;
        });
        frame.action(cmd::ID_NEW_DOWNLOAD)->trigger();
        QVERIFY(finished);
        QCOMPARE(titles, (QStringList{"Start", "Second", "Third", "Finish"}));
        const std::string book = save.path().toStdString() + "/wiz/wiz_WEB_SRC/wiz.chm";
        QTRY_VERIFY_WITH_TIMEOUT(opened.contains(QString::fromStdString(book)), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(frame.sessions().current() == nullptr, 10000);
        QVERIFY(fileExists(jobPath));
    }

    void theStripPausesResumesAndCancelsTheSession() {
        LoopbackSiteServer server("127.0.0.1", sampleSite());
        // Requests beyond the second get no answer for now, so the session cannot finish while the
        // strip's buttons are being tried.
        server.holdRequestsAfter(2);
        QTemporaryDir save;
        const std::string jobPath = save.path().toStdString() + "/held/held_WEB_SRC/held.job";
        OptionsStore& store = OptionsStore::instance();
        MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile_);
        frame.setOpener([](const QString&) {});
        frame.show();
        QVERIFY(frame.startAutoDownload(server.url("/index.html"), jobPath));
        // The reference is still used after the cancel. That works because a cancelled session
        // stops being the current one but stays in the list that owns it.
        TWebSession& session = frame.sessions().current()->session();
        // A held request shows that the download has reached the server and is now stuck there,
        // which is a steady point to pause at.
        QTRY_VERIFY_WITH_TIMEOUT(server.heldCount() > 0, 30000);

        TaskControlStrip* strip = frame.taskControlStrip();
        // The click takes effect before it returns, so the state is compared directly. The same
        // holds for Resume.
        strip->button(TaskControlStrip::Button::Suspend)->click();
        QCOMPARE(session.getState(), STATE_PAUSED);
        strip->button(TaskControlStrip::Button::Resume)->click();
        QCOMPARE(session.getState(), STATE_RUNNING);

        // Armed first, since the click on Cancel does not return until the question has been
        // answered.
        answerNextBox(QMessageBox::Ok);
        strip->button(TaskControlStrip::Button::Cancel)->click();
        QCOMPARE(session.getState(), STATE_STOPPED);
        QVERIFY(frame.sessions().current() == nullptr);
        QCOMPARE(frame.workspaceTree()->missionsItem()->childCount(), 0);
        // Cancelling still writes the job.
        QVERIFY(fileExists(jobPath));
        // The cancelled session stays listed until the next start.
        QCOMPARE(frame.sessions().sessions().size(), std::size_t{1});
        // Lets the held requests go before the frame and the server are destroyed at the end of
        // the slot.
        server.release();
    }

    void closingWhileASessionRunsAsksThenSavesItsJob() {
        LoopbackSiteServer server("127.0.0.1", sampleSite());
        // Just one request is answered, which leaves the session running with work open when the
        // window is closed.
        server.holdRequestsAfter(1);
        QTemporaryDir save;
        const std::string jobPath = save.path().toStdString() + "/run/run_WEB_SRC/run.job";
        OptionsStore& store = OptionsStore::instance();
        MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile_);
        frame.setOpener([](const QString&) {});
        frame.show();
        QVERIFY(frame.startAutoDownload(server.url("/index.html"), jobPath));
        QTRY_VERIFY_WITH_TIMEOUT(server.heldCount() > 0, 30000);
        QCOMPARE(frame.sessions().current()->session().getState(), STATE_RUNNING);
        answerNextBox(QMessageBox::Ok);
        // With OK given to the question, the close is accepted. The job must be on disk when
        // close() returns, and the requests are still held then, so the saving did not depend on
        // the download finishing.
        QVERIFY(frame.close());
        QVERIFY(fileExists(jobPath));
        server.release();
    }

private:
    // A member, so the folder lasts through all slots and is removed together with the test
    // object.
    QTemporaryDir home_;
    // Handed to every frame. The frames are locals of the slots, so the profile outlives them.
    MemoryProfile profile_;
};

QTEST_MAIN(DesktopDownloadTest)
#include "desktop_download_test.moc"

// The new-download routes: the auto-mode dialog's checks, its connection
// test and its start; the collection dialog's refusals; the wizard's first
// page, its Escape and its close question.
#include "job/profile_memory.h"
#include "job/url_history.h"
#include "support/loopback_sockets.h"
#include "support/test_http_server.h"
#include "ui/auto_download_dialog.h"
#include "ui/collection_download_dialog.h"
#include "ui/connection_result_dialog.h"
#include "browser/history_combo_box.h"
#include "ui/new_download_wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::test_support::RefusingPort;
using lumetta::test_support::TestHttpServer;

namespace {

// Answers the next message box with `button` and keeps its text.
void answerNextBox(QMessageBox::StandardButton button, QString* text) {
    // The zero-delay timer can fire only once an event loop runs, which here is the loop of the
    // modal box itself. A test therefore arms this first and then makes the call that opens the
    // box; the other way round that call would wait for an answer nobody has scheduled.
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Re-arms itself when another event loop turn comes before the box is up, so the
            // pointer behind `text` has to stay valid until a box has been answered.
            answerNextBox(button, text);
            return;
        }
        *text = box->text();
        // The click ends the box's modal loop and lets the blocked caller go on, so the text is
        // taken before it. The box must offer `button`, since the lookup gives null for a button
        // it does not have.
        box->button(button)->click();
    });
}

// Runs `act` on the next modal dialog of type T once it is open.
template <class T> void onNextModal(std::function<void(T*)> act) {
    // The cast to T passes over a modal widget of another class and tries again 10 ms later.
    // Callers spell out T, because it cannot be deduced from a lambda handed in as a
    // std::function.
    QTimer::singleShot(10, [act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            onNextModal<T>(act);
            return;
        }
        act(dialog);
    });
}

// Whether `box` (or its edit) holds the focus of its window.
bool holdsFocus(QWidget* window, QWidget* box) {
    // Asks the window for its own focus widget rather than the application for the active one, so
    // the answer does not depend on the window manager having activated the window.
    QWidget* focus = window->focusWidget();
    return focus != nullptr && (focus == box || box->isAncestorOf(focus));
}

// What a dialog's start callback received. The strings hold the latest call, while the count tells
// a refused accept (still 0) from one that went through exactly once.
struct StartCall {
    int calls = 0;
    std::string url;
    std::string jobPath;
};

} // namespace

// Qt Test runs each private slot as a separate test, and each builds its own dialogs and records,
// so no order between them is needed. Dialogs are driven by calling accept(), reject() or
// validatePage() directly, with the answer to an expected message box scheduled just before.
class NewDownloadRoutesTest : public QObject {
    Q_OBJECT
private slots:
    // Walks one dialog through its checks in order: blank URL, then a save path that is not
    // absolute, then success. The same dialog is reused, which also shows that a refusal leaves it
    // usable.
    void autoDialogChecksTheUrlThenTheSavePath() {
        MemoryProfile profile;
        StartCall start;
        AutoDownloadDialog dialog(profile, nullptr, QString(),
                                  [&](const std::string& url, const std::string& jobPath) {
                                      ++start.calls;
                                      start.url = url;
                                      start.jobPath = jobPath;
                                      return true;
                                  });
        dialog.show();
        QString message;
        dialog.urlBox()->setEditText(QStringLiteral("   "));
        answerNextBox(QMessageBox::Ok, &message);
        dialog.accept();
        QCOMPARE(message, QStringLiteral("Please input valid URL!"));
        // Retried through the event loop, since the focus may reach the box only after accept()
        // has returned.
        QTRY_VERIFY(holdsFocus(&dialog, dialog.urlBox()));

        // The URL is good enough from here on, even without a scheme, so the next refusal can only
        // come from the relative save path.
        dialog.urlBox()->setEditText(QStringLiteral("Example.TEST/Docs/Index.html"));
        dialog.saveEdit()->setText(QStringLiteral("relative/site.job"));
        answerNextBox(QMessageBox::Ok, &message);
        dialog.accept();
        QCOMPARE(message, QStringLiteral("Please select directory to save task file!"));
        QTRY_VERIFY(holdsFocus(&dialog, dialog.saveEdit()));
        // Neither refusal may have reached the start callback.
        QCOMPARE(start.calls, 0);

        QTemporaryDir save;
        dialog.saveEdit()->setText(save.path() + "/site.job");
        dialog.accept();
        QCOMPARE(start.calls, 1);
        // Scheme and host lower-cased, the path kept as typed.
        QCOMPARE(start.url, std::string("http://example.test/Docs/Index.html"));
        // The file name without its suffix becomes two folder levels: `site.job` in the chosen
        // directory turns into `site/site_WEB_SRC/site.job` below it.
        QCOMPARE(start.jobPath, save.path().toStdString() + "/site/site_WEB_SRC/site.job");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The history's first entry holds the normalized URL, not the text typed. A missing entry
        // becomes an empty string and so fails as a plain mismatch.
        QCOMPARE(profile.readText(OUTPUT_URL_HISTORY_SECTION, "#0").value_or(""),
                 std::string("http://example.test/Docs/Index.html"));
    }

    void autoDialogTestsTheUrlsOwnServer() {
        TestHttpServer server;
        // Only the root path has a handler, while the dialog is given `/some/page.html`. The
        // 3000-byte body is what the size row reports further down, so both numbers must change
        // together.
        server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(3000, 'x'), "text/html");
        });
        MemoryProfile profile;
        AutoDownloadDialog dialog(profile, nullptr,
                                  QString::fromStdString(server.url("/some/page.html")),
                                  [](const std::string&, const std::string&) { return true; });
        dialog.show();
        QVERIFY(!dialog.testBar()->isVisible());
        // The result dialog opens; read its rows and close it.
        QList<QPair<QString, QString>> rows;
        // Scheduled before the click, because the result dialog is modal. The cell texts are
        // copied out while the dialog and its table still exist.
        onNextModal<ConnectionResultDialog>([&](ConnectionResultDialog* result) {
            QCOMPARE(result->windowTitle(), QStringLiteral("Connection Success"));
            for (int row = 0; row < 7; ++row) {
                rows.append(qMakePair(result->table()->item(row, 0)->text(),
                                      result->table()->item(row, 1)->text()));
            }
            result->accept();
        });
        dialog.testButton()->click();
        // Waits for the handler above to have copied the seven rows before any of them is indexed.
        QTRY_COMPARE(rows.size(), 7);
        QCOMPARE(rows[0], qMakePair(QStringLiteral("Server Name"), QStringLiteral("127.0.0.1")));
        QCOMPARE(rows[1], qMakePair(QStringLiteral("Server Type"), QStringLiteral("Http Server")));
        QCOMPARE(rows[2], qMakePair(QStringLiteral("Server Port"), QString::number(server.port())));
        QCOMPARE(rows[4], qMakePair(QStringLiteral("Download Size"), QStringLiteral("3000 bytes")));
        // The rate differs from run to run, so just its unit is checked.
        QVERIFY(rows[6].second.endsWith(QStringLiteral(" bits/s")));
        QVERIFY(!dialog.testBar()->isVisible());
        QVERIFY(dialog.testButton()->isEnabled());
        QVERIFY(dialog.okButton()->isEnabled());
        // The server saw a request for the root, not for the page in the URL: the test measures
        // the host and drops the path.
        QCOMPARE(server.requests().at(0).target, std::string("/"));
    }

    // The counterpart of the successful test: after a refused connection OK goes grey, while the
    // test button comes back so that another URL can be tried.
    void aFailedTestSaysSoAndGreysOk() {
        RefusingPort closed;
        MemoryProfile profile;
        AutoDownloadDialog dialog(profile, nullptr, QString::fromStdString(closed.url("/")),
                                  [](const std::string&, const std::string&) { return true; });
        dialog.show();
        QString message;
        answerNextBox(QMessageBox::Ok, &message);
        dialog.testButton()->click();
        QCOMPARE(message, QStringLiteral("Open URL failure,maybe it is invalid."));
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.testButton()->isEnabled());
        QVERIFY(!dialog.testBar()->isVisible());
    }

    // Two dialogs share one start counter, which must still be 0 after both refusals.
    void collectionDialogRefusals() {
        DownloadOptions options;
        options.ENABLE_LIMIT = 1;
        options.MAX_FILE_SIZE = 0;
        int starts = 0;
        // Limits are on with a file size of 0, and three URLs are collected, so the limit is the
        // one thing left to refuse.
        CollectionDownloadDialog limited(options, 3, nullptr, [&](const std::string&) {
            ++starts;
            return true;
        });
        QCOMPARE(limited.statusText()->text(),
                 QStringLiteral("There are 3 URL will download(ignore duplicate URL)."));
        QString message;
        answerNextBox(QMessageBox::Ok, &message);
        limited.accept();
        QCOMPARE(message, QStringLiteral("Limit Error!"));

        options.ENABLE_LIMIT = 0;
        QTemporaryDir save;
        CollectionDownloadDialog empty(options, 0, nullptr, [&](const std::string&) {
            ++starts;
            return true;
        });
        QVERIFY(empty.statusText()->text().startsWith(QStringLiteral("There is no web source")));
        // A usable save path is filled in so that the empty collection is what gets refused.
        empty.saveEdit()->setText(save.path() + "/c.job");
        answerNextBox(QMessageBox::Ok, &message);
        empty.accept();
        QVERIFY(message.startsWith(QStringLiteral("There is no web source collected")));
        QCOMPARE(starts, 0);
        QVERIFY(empty.result() != QDialog::Accepted);
    }

    // Starts in collection mode with nothing collected, then switches the same page to auto mode,
    // where the URL row appears and the page validates.
    void wizardFirstPageLaysOutForTheModeAndChecksOnNext() {
        MemoryProfile profile;
        SystemOptions system;
        system.APP_WORK_MODE = 0;
        int modeChanges = 0;
        NewDownloadPage::Hooks hooks;
        hooks.modeChanged = [&](int) { ++modeChanges; };
        auto* page = new NewDownloadPage(system, profile, {}, QString(), hooks);
        StartCall start;
        NewDownloadWizard wizard(system, page, {},
                                 [&](int mode, const std::string& url, const std::string& jobPath) {
                                     ++start.calls;
                                     start.url = url;
                                     start.jobPath = jobPath;
                                     return mode == 1;
                                 });
        wizard.show();
        // Collection mode with nothing collected: no URL row, the red text.
        QVERIFY(!page->urlBox()->isVisible());
        QVERIFY(page->description()->text().startsWith(QStringLiteral("There is no web source")));
        QString message;
        answerNextBox(QMessageBox::Ok, &message);
        // QWizard calls validatePage() when Next is pressed; calling it directly tests the check
        // without moving to a later page.
        QVERIFY(!page->validatePage());
        QVERIFY(message.startsWith(QStringLiteral("There is no web source collected")));

        page->setMode(1);
        QVERIFY(page->urlBox()->isVisible());
        QCOMPARE(page->description()->text(),
                 QStringLiteral("This model can automatically download the entire site, or part "
                                "of the web site, and there are three ways you can download to "
                                "choose the next step."));
        QTemporaryDir save;
        page->urlBox()->setEditText(QStringLiteral("http://127.0.0.1:1/"));
        page->saveEdit()->setText(save.path() + "/w.job");
        QVERIFY(page->validatePage());
        // The mode chosen on the page has reached the shared system record by the time the page
        // has validated.
        QCOMPARE(system.APP_WORK_MODE, 1);
        wizard.accept();
        QCOMPARE(start.calls, 1);
        QCOMPARE(start.url, std::string("http://127.0.0.1:1/"));
        QCOMPARE(start.jobPath, save.path().toStdString() + "/w/w_WEB_SRC/w.job");
    }

    // Escape must leave the wizard open even with the question enabled, and no answer is scheduled
    // for it. Cancel goes through reject(), which closes only on Yes.
    void wizardEscapeDoesNothingAndCancelAsksWhenSet() {
        MemoryProfile profile;
        SystemOptions system;
        system.ASK_BEFORE_CLOSE = 1;
        auto* page = new NewDownloadPage(system, profile, {}, QString(), {});
        NewDownloadWizard wizard(system, page, {}, {});
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(wizard.isVisible());

        QString question;
        answerNextBox(QMessageBox::No, &question);
        wizard.reject();
        QCOMPARE(question, QStringLiteral("Are you sure to cancel now?"));
        QVERIFY(wizard.isVisible());
        answerNextBox(QMessageBox::Yes, &question);
        wizard.reject();
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));

        // The flag is changed on the record after the wizard was built, and the wizard follows it.
        // No answer is scheduled, so a question appearing here would block the test.
        system.ASK_BEFORE_CLOSE = 0;
        wizard.show();
        wizard.reject();
        QVERIFY(!wizard.isVisible());
    }
};

// Supplies the main function with the QApplication that widgets need. The moc output is included
// below it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(NewDownloadRoutesTest)
#include "new_download_routes_test.moc"

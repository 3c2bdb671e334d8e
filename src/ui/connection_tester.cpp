/*
 * Runs a blocking connection test on a worker thread while a local event loop keeps the window
 * repainting. Progress and the end of the test reach the user-interface thread as queued calls,
 * and the outcome is read only after the thread is joined.
 */
#include "ui/connection_tester.h"

#include "ui/connection_result_dialog.h"
#include "browser/string_table.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <climits>
#include <memory>
#include <thread>

namespace lumetta::ui {
namespace {

// What the bar shows for `written` bytes of `length` (0: unknown).
void showProgress(QProgressBar* bar, uint64_t length, uint64_t written) {
    // An empty range makes QProgressBar show a busy indicator instead of a percentage.
    if (length == 0) {
        bar->setRange(0, 0);
        return;
    }
    // A bar counts in int: large bodies are shown in kilobytes.
    const uint64_t scale = length > static_cast<uint64_t>(INT_MAX) ? 1024 : 1;
    // For 3221225472 bytes the scale is 1024 and the range ends at 3145728, which fits an int.
    bar->setRange(0, static_cast<int>(std::min<uint64_t>(length / scale, INT_MAX)));
    bar->setValue(static_cast<int>(std::min<uint64_t>(written / scale, INT_MAX)));
}

} // namespace

int32_t runConnectionTest(QWidget* dialog, QProgressBar* bar, QAbstractButton* testButton,
                          const std::string& url, ConnectResult& result, bool showResult) {
    testButton->setEnabled(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->show();

    QEventLoop loop;
    QPointer<QProgressBar> safeBar(bar);
    int32_t code = CONNECT_URL_FAILED;
    ConnectResult measured;
    std::thread tester([&] {
        code = TestConnection(url, measured, [&](uint64_t length, uint64_t written) {
            QMetaObject::invokeMethod(bar, [safeBar, length, written] {
                if (safeBar) {
                    showProgress(safeBar, length, written);
                }
            });
        });
        // Queued, so a test that finishes before exec() starts still ends the loop; a direct
        // quit() at that point would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread writes code and measured through references, so both may be read only after this
    // join.
    tester.join();
    result = measured;

    bar->hide();
    testButton->setEnabled(true);
    if (code == CONNECT_MEASURED) {
        if (showResult) {
            ConnectionResultDialog(result, dialog).exec();
        }
        return code;
    }
    // Every failure code other than these two gets message 131.
    const int message = code == CONNECT_SESSION_FAILED ? 132
                        : code == CONNECT_FILE_FAILED  ? 133
                                                       : 131;
    QMessageBox::warning(dialog, uiText(u"APP_TITLE"), uiText(message));
    return code;
}

} // namespace lumetta::ui

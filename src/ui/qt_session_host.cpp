/*
 * Forwards the engine's requests to a window interface, each as a lambda run through the gate,
 * except the power-off request, which runs on the calling thread. The lambdas may capture locals
 * by reference because call() returns only once the lambda has run or will never run. Text arrives
 * as string_view and is copied into the std::string the interface takes.
 */
#include "ui/qt_session_host.h"

#include "ui/sent_call_gate.h"

#include <QProcess>

namespace lumetta::ui {

QtSessionHost::QtSessionHost(SentCallGate& gate, DesktopWindows& windows, ProgressGrid* grid)
    : gate_(gate), windows_(windows), grid_(grid), powerOff_([] {
          // execute() waits for the command and returns its exit code, or a negative value when it
          // cannot start or crashes, so only 0 counts as success.
          return QProcess::execute(QStringLiteral("systemctl"), {QStringLiteral("poweroff")}) == 0;
      }) {}

void QtSessionHost::showMessage(std::string_view text, MessageIcon icon) {
    const std::string copy(text);
    gate_.call([&] { windows_.showMessage(copy, icon); });
}

void QtSessionHost::auditPages(std::vector<std::string>& pageLinks) {
    if (pageLinks.empty()) {
        return;
    }
    gate_.call([&] { windows_.auditPages(pageLinks); });
}

void QtSessionHost::sessionConvert(std::string_view jobPath) {
    const std::string path(jobPath);
    gate_.call([&] { windows_.convertSession(path, false); });
}

void QtSessionHost::sessionConvertEpub(std::string_view jobPath) {
    const std::string path(jobPath);
    gate_.call([&] { windows_.convertSession(path, true); });
}

void QtSessionHost::removeFromTree(TWebSession& session) {
    gate_.call([&] { windows_.removeSessionItem(session); });
}

void QtSessionHost::shellOpen(std::string_view path) {
    const std::string copy(path);
    gate_.call([&] { windows_.openWithDesktop(copy); });
}

bool QtSessionHost::countdown(int32_t seconds) {
    bool confirmed = false;
    gate_.call([&] { confirmed = windows_.countdown(seconds); });
    return confirmed;
}

void QtSessionHost::beep() {
    gate_.call([&] { windows_.beep(); });
}

bool QtSessionHost::requestPowerOff() {
    // An empty function gives false here; calling it would throw.
    return powerOff_ && powerOff_();
}

} // namespace lumetta::ui

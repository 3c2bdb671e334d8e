#include "cli/console_session_host.h"

namespace lumetta::cli {

ConsoleSessionHost::ConsoleSessionHost(TerminalProgress& display, std::FILE* err,
                                       AuditPrompt* audit, DownloadOptions& liveOptions)
    : display_(display), err_(err), audit_(audit), liveOptions_(liveOptions) {}

void ConsoleSessionHost::showMessage(std::string_view text, MessageIcon icon) {
    if (icon == MessageIcon::Error) {
        std::lock_guard guard(lock_);
        lastError_ = text;
    }
    display_.printLine(err_, "lumetta-cli: " + std::string(text));
}

void ConsoleSessionHost::auditPages(std::vector<std::string>& pageLinks) {
    if (audit_ == nullptr || pageLinks.empty()) {
        return;
    }
    display_.hold();
    const bool stop = audit_->ask(pageLinks);
    display_.release();
    if (stop) {
        // Runs on the session thread, the one reader of this field.
        liveOptions_.ENABLE_EDIT = 0;
    }
}

void ConsoleSessionHost::sessionConvert(std::string_view jobPath) {
    std::lock_guard guard(lock_);
    convertRequested_ = jobPath;
}

void ConsoleSessionHost::removeFromTree(TWebSession&) {
    std::lock_guard guard(lock_);
    removed_ = true;
}

void ConsoleSessionHost::shellOpen(std::string_view) {}

bool ConsoleSessionHost::countdown(int32_t) {
    return false;
}

std::string ConsoleSessionHost::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

bool ConsoleSessionHost::removedFromTree() const {
    std::lock_guard guard(lock_);
    return removed_;
}

} // namespace lumetta::cli

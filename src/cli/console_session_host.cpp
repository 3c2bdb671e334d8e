/*
 * Connects the crawl session's callbacks to the console: messages and audit questions, the CHM and
 * EPUB builds, opening results, the shut-down countdown and power-off. The setters store the flags
 * and the handler before the session starts. The callbacks then copy what they need under lock_
 * and release it before slow work such as a conversion or a child program. What they record (last
 * error, book outcome, results, removal) is read back through accessors that take the same lock,
 * so another thread can ask while the session runs.
 */
#include "cli/console_session_host.h"

#include "book/chm/chm_builder.h"
#include "book/epub/epub_builder.h"
#include "engine/web_session.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it to the child hands on the full
// environment, which xdg-open needs to find the desktop session.
extern char** environ;

namespace lumetta::cli {

ConsoleSessionHost::ConsoleSessionHost(TerminalProgress& display, std::FILE* err,
                                       AuditPrompt* audit, DownloadOptions& liveOptions)
    : display_(display), err_(err), audit_(audit), liveOptions_(liveOptions) {}

void ConsoleSessionHost::showMessage(std::string_view text, MessageIcon icon) {
    // Only errors replace lastError_; other messages are printed and forgotten. The guard ends
    // with this block, so printing happens without the lock.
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

namespace {

// The conversion's progress texts and compiler lines, on the console; the
// interrupt flag cancels it.
class ConsoleConversionLog final : public ChmConversionHost {
public:
    // `prefix` names the output on each line ("chm", "epub"); the interrupt
    // flag, when given, cancels the conversion.
    ConsoleConversionLog(TerminalProgress& display, std::FILE* err, bool show,
                         const std::atomic<bool>* interrupted, std::string prefix = "chm")
        : display_(display), err_(err), show_(show), interrupted_(interrupted),
          prefix_(std::move(prefix)) {}
    bool ConversionCancelled() override {
        // Without a flag the answer is always no, which is how the EPUB build uses this class.
        if (interrupted_ == nullptr || !interrupted_->load()) {
            return false;
        }
        // The latch keeps the notice to one line however often the conversion asks.
        if (!cancelled_) {
            cancelled_ = true;
            display_.printLine(err_, "lumetta-cli: cancelled during the book build: stopping the "
                                     "help compiler");
        }
        return true;
    }
    // Reads the latch, not the interrupt flag: a Ctrl+C that came after the conversion's last
    // question does not count as a cancelled build.
    bool cancelled() const { return cancelled_; }
    void ConvertMessage(std::string_view text) override {
        if (!show_) {
            return;
        }
        // Compiler output may hold several lines and carriage returns.
        std::string line;
        // The added line break flushes a last line that has none of its own. For "a\r\nb" the \r
        // prints "a", the \n finds an empty line and prints nothing, and the added break prints
        // "b".
        for (char c : std::string(text) + "\n") {
            if (c == '\n' || c == '\r') {
                if (!line.empty()) {
                    display_.printLine(err_, prefix_ + ": " + TerminalProgress::printable(line));
                }
                line.clear();
            } else {
                line.push_back(c);
            }
        }
    }

private:
    TerminalProgress& display_;
    std::FILE* err_;
    bool show_;
    const std::atomic<bool>* interrupted_;
    bool cancelled_ = false;
    std::string prefix_;
};

} // namespace

void ConsoleSessionHost::sessionConvert(std::string_view jobPath) {
    bool show = true;
    const std::atomic<bool>* interrupted = nullptr;
    {
        std::lock_guard guard(lock_);
        convertRequested_ = jobPath;
        show = showConversion_;
        interrupted = interrupted_;
    }
    ConsoleConversionLog log(display_, err_, show, interrupted);
    // While this is set, DownloadRun::cancel leaves the session alone and returns false; the build
    // stops through the log's ConversionCancelled instead.
    converting_.store(true);
    // The conversion writes to standard output on its own: the live area
    // stays away meanwhile.
    display_.hold();
    const ChmBuildResult result = ConvertJobToChm(std::string(jobPath), log);
    const bool attempted = result == ChmBuildResult::NoCompiler ||
                           result == ChmBuildResult::CompileFailed ||
                           result == ChmBuildResult::BookWritten;
    if (attempted) {
        // Its closing text ends without a line break.
        display_.printLine(stdout, "");
    }
    display_.release();
    converting_.store(false);
    BookOutcome outcome = BookOutcome::Failed;
    // A finished book is tested before cancellation, so a request that came too late to stop the
    // compiler still counts as Written. The last two branches keep the initial Failed and differ
    // only in their message.
    if (result == ChmBuildResult::BookWritten) {
        outcome = BookOutcome::Written;
    } else if (log.cancelled()) {
        outcome = BookOutcome::Cancelled;
        display_.printLine(err_, "lumetta-cli: no CHM book: the book build was cancelled");
    } else if (result == ChmBuildResult::NoCompiler) {
        outcome = BookOutcome::NoCompiler;
        display_.printLine(err_, "lumetta-cli: no CHM book: the help compiler chmcmd (Debian "
                                 "package fp-utils) is not installed");
    } else if (result == ChmBuildResult::CompileFailed) {
        display_.printLine(err_, "lumetta-cli: no CHM book: the help compiler failed (its "
                                 "lines above say why)");
    } else {
        display_.printLine(err_, "lumetta-cli: no CHM book: the help project could not be "
                                 "written from the job file " +
                                     TerminalProgress::printable(std::string(jobPath)));
    }
    // Taken only now, so neither the compiler nor the messages above ran under the lock.
    // DownloadRun reads the outcome after the session thread has ended.
    std::lock_guard guard(lock_);
    book_ = outcome;
}

BookOutcome ConsoleSessionHost::bookOutcome() const {
    std::lock_guard guard(lock_);
    return book_;
}

void ConsoleSessionHost::sessionConvertEpub(std::string_view jobPath) {
    bool show = true;
    {
        std::lock_guard guard(lock_);
        show = showConversion_;
    }
    ConsoleConversionLog log(display_, err_, show, nullptr, "epub");
    const EpubBuildSummary summary = ConvertJobToEpub(std::string(jobPath), log);
    switch (summary.result) {
    case EpubBuildResult::BookWritten:
        // Goes through the log, so quiet mode hides it; the failures below go straight to the
        // display and appear even then.
        log.ConvertMessage(std::to_string(summary.pages) + " pages, " +
                           std::to_string(summary.resources) +
                           " images, style sheets and fonts: " + EpubBookPath(jobPath));
        break;
    case EpubBuildResult::NoPages:
        display_.printLine(err_, "lumetta-cli: no EPUB book: the mirror holds no page");
        break;
    case EpubBuildResult::WriteFailed:
        display_.printLine(err_, "lumetta-cli: the EPUB book could not be written");
        break;
    case EpubBuildResult::NoJob:
        break;
    }
}

void ConsoleSessionHost::removeFromTree(TWebSession&) {
    std::function<void()> handler;
    {
        std::lock_guard guard(lock_);
        removed_ = true;
        // Copied so that it can run after the lock is released. A handler that called an accessor
        // of this host under the lock would deadlock, as std::mutex is not recursive.
        handler = removedHandler_;
    }
    if (handler) {
        handler();
    }
}

void ConsoleSessionHost::setRemovedHandler(std::function<void()> handler) {
    std::lock_guard guard(lock_);
    removedHandler_ = std::move(handler);
}

namespace {

// Runs a program with an argument vector (no shell, so no path can change
// what runs) and waits for it; true when it exits with status 0.
bool runProgram(const std::vector<std::string>& argv) {
    // Holds pointers into the strings of argv, so argv must stay unchanged until the spawn. The
    // closing null marks the end of the vector.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs; only that case repeats the call.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status and counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The flag is kept as a pointer, so it must outlive every callback that may read it. Null means
// that nothing cancels the CHM build or the countdown.
void ConsoleSessionHost::setResultHandling(bool openResults, bool showConversion,
                                           const std::atomic<bool>* interrupted) {
    std::lock_guard guard(lock_);
    openResults_ = openResults;
    showConversion_ = showConversion;
    interrupted_ = interrupted;
}

// Returns a copy, so the caller can walk it without holding the lock.
std::vector<std::string> ConsoleSessionHost::results() const {
    std::lock_guard guard(lock_);
    return results_;
}

void ConsoleSessionHost::shellOpen(std::string_view path) {
    bool open = false;
    {
        std::lock_guard guard(lock_);
        // Recorded whether or not it is opened, as the closing summary lists these paths.
        results_.emplace_back(path);
        open = openResults_;
    }
    if (open && !runProgram({"xdg-open", std::string(path)})) {
        display_.printLine(err_, "lumetta-cli: could not open " +
                                     TerminalProgress::printable(std::string(path)));
    }
}

bool ConsoleSessionHost::countdown(int32_t seconds) {
    display_.printLine(err_, "lumetta-cli: " + std::string(SHUTDOWN_COUNTDOWN_TEXT) +
                                 " (Ctrl+C cancels)");
    const std::atomic<bool>* interrupted = nullptr;
    {
        std::lock_guard guard(lock_);
        interrupted = interrupted_;
    }
    // Sleeping in tenths of a second lets Ctrl+C take effect quickly: 30 seconds become 300
    // checks. Zero or a negative number skips the loop and returns true at once.
    for (int32_t tenth = 0; tenth < seconds * 10; ++tenth) {
        if (interrupted != nullptr && interrupted->load()) {
            display_.printLine(err_, "lumetta-cli: shut-down cancelled");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void ConsoleSessionHost::beep() {
    display_.bell(err_);
}

bool ConsoleSessionHost::requestPowerOff() {
    return runProgram({"systemctl", "poweroff"});
}

std::string ConsoleSessionHost::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

// DownloadRun polls this beside its own finished flag, since a job that got nothing may end
// without the finish handler.
bool ConsoleSessionHost::removedFromTree() const {
    std::lock_guard guard(lock_);
    return removed_;
}

} // namespace lumetta::cli

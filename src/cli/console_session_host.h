// The session host of lumetta-cli: what the crawl engine shows or asks
// reaches the console.
//
// - Messages are printed to the error stream (above the live progress
//   area) and remembered: the last one is the end-of-job message of a job
//   that got nothing.
// - Row reports go to the terminal progress display.
// - Auditing, when it is on, asks on the console through AuditPrompt, with
//   the progress display held meanwhile; "off" switches ENABLE_EDIT off in
//   the live download options for the rest of the run.
// - There is no workspace tree: the removal from it at the end of a job
//   only marks that the job has reached its end.
// - A headless program opens nothing and never shuts the computer down.
//
// Calls come from engine threads; the recorded state is guarded by a lock
// that is never held while a call waits for the user.
#pragma once

#include "cli/audit_prompt.h"
#include "cli/terminal_progress.h"
#include "engine/session_host.h"
#include "job/download_options.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumetta::cli {

// How the book of a job came out.
enum class BookOutcome {
    NotAsked,   // no conversion was asked for (no CHM output, or the job failed)
    Written,    // the book was made
    NoCompiler, // no help compiler is installed
    Failed,     // the compiler made no book
    Cancelled,  // a cancel request stopped the compiler
};

class ConsoleSessionHost final : public SessionHost {
public:
    // `audit` may be null (auditing is off); `liveOptions` is the record
    // the session reads.
    ConsoleSessionHost(TerminalProgress& display, std::FILE* err, AuditPrompt* audit,
                       DownloadOptions& liveOptions);

    ProgressGrid* progressGrid() override { return &display_; }
    void showMessage(std::string_view text, MessageIcon icon) override;
    void auditPages(std::vector<std::string>& pageLinks) override;
    // The session asks for the CHM book here at the end of a normal job:
    // the conversion runs on the session thread, its progress texts and the
    // compiler's lines on the console (unless quiet), with the live display
    // held. A cancel request (the interrupt flag) stops the compiler; the
    // conversion then removes its temporary files as on any failed compile.
    void sessionConvert(std::string_view jobPath) override;
    // The EPUB book, made on the session thread the same way, its
    // progress lines prefixed "epub:".
    void sessionConvertEpub(std::string_view jobPath) override;
    void removeFromTree(TWebSession& session) override;
    // Remembers the result the session shows (book, text folder or mirror)
    // and, when results are to be opened, hands it to xdg-open.
    void shellOpen(std::string_view path) override;
    // The shut-down countdown on the console; a Ctrl+C (the interrupt
    // flag) cancels it.
    bool countdown(int32_t seconds) override;
    // A real bell, on a terminal only.
    void beep() override;
    // `systemctl poweroff`; only reached when --shutdown asked for it.
    bool requestPowerOff() override;

    // Whether shown results are opened, whether the conversion log is
    // shown, and the flag that cancels the countdown.
    void setResultHandling(bool openResults, bool showConversion,
                           const std::atomic<bool>* interrupted);
    // The results the session has shown, in order.
    std::vector<std::string> results() const;
    // Called (on the session's thread) once the session has been taken out
    // of the tree, so that whoever waits for the job's end looks at once.
    void setRemovedHandler(std::function<void()> handler);

    // The last error message shown (the end-of-job message of a job that
    // got nothing); empty when none.
    std::string lastError() const;
    // True once the session has been taken out of the (absent) tree: its
    // job has reached its end.
    bool removedFromTree() const;
    // A conversion is running now.
    bool converting() const { return converting_.load(); }
    BookOutcome bookOutcome() const;

private:
    TerminalProgress& display_;
    std::FILE* err_;
    AuditPrompt* audit_;
    DownloadOptions& liveOptions_;
    mutable std::mutex lock_;
    std::string lastError_;
    std::string convertRequested_;
    bool removed_ = false;
    std::function<void()> removedHandler_;
    BookOutcome book_ = BookOutcome::NotAsked;
    std::atomic<bool> converting_{false};
    bool openResults_ = false;
    bool showConversion_ = true;
    const std::atomic<bool>* interrupted_ = nullptr;
    std::vector<std::string> results_;
};

} // namespace lumetta::cli

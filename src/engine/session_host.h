// What the crawl engine needs from a user interface.
//
// The engine holds no user-interface code: every place where a session or a
// worker reaches the user goes through this interface, which the desktop
// program, the command-line program and the tests implement. Each call is
// synchronous: it returns when the user interface has handled it (a message
// box closed, a row drawn, a dialog answered).
//
// Calls come from engine threads (session and worker threads). An
// implementation must not wait for its own user-interface thread while that
// thread is inside a stop of the calling session (stopThread, stopAll,
// deleteWorkers), or the two wait for each other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

class ProgressGrid;
class TWebSession;

enum class MessageIcon { Information, Exclamation, Error, Question };

class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The grid that receives the workers' row reports; null when none.
    virtual ProgressGrid* progressGrid() = 0;

    // A modal message box with an OK button.
    virtual void showMessage(std::string_view text, MessageIcon icon) = 0;

    // Manual auditing of the page links found in one page: the user removes
    // what should not be queued (and may switch auditing off in the
    // download options for the rest of the run).
    virtual void auditPages(std::vector<std::string>& pageLinks) = 0;

    // The session has finished its crawl: convert the job at `jobPath` into
    // the chosen outputs.
    virtual void sessionConvert(std::string_view jobPath) = 0;

    // The session has finished its crawl and the EPUB book is among the
    // chosen outputs: make it from the job at `jobPath`. A host that makes
    // no EPUB books leaves this as it is.
    virtual void sessionConvertEpub(std::string_view /*jobPath*/) {}

    // Remove the session from the workspace tree.
    virtual void removeFromTree(TWebSession& session) = 0;

    // Open a file, folder or web page with the desktop's default program.
    virtual void shellOpen(std::string_view path) = 0;

    // The shut-down countdown (SHUTDOWN_COUNTDOWN_TEXT) of `seconds`
    // seconds; true when it ran out or was confirmed, false when the user
    // cancelled it.
    virtual bool countdown(int32_t seconds) = 0;

    // The exclamation beep that marks a finished book.
    virtual void beep() {}

    // Asks the system to power the machine off; true when the request was
    // accepted. Only a host that may really do this overrides it.
    virtual bool requestPowerOff() { return false; }
};

} // namespace lumetta

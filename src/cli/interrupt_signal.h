// Ctrl+C (SIGINT), SIGTERM and SIGHUP (a closed terminal) as a cancel
// request for the main thread; SIGPIPE is ignored while the object exists,
// so output into a closed pipe ends the display, not the download.
//
// The signal handler only sets an atomic flag and writes one byte to a
// pipe; the main thread waits on the pipe and does the cancel itself. A
// second signal (of any of the three kinds) ends the program at once, from
// the handler: it runs the emergency cleanup (the queue files and other
// registered temporary files are deleted, a running help compiler is
// killed) and then takes the signal's default action.
//
// SIGWINCH (the terminal was resized) only wakes the waiting main thread,
// so that the progress display is redrawn for the new size at once.
//
// One object exists at a time. While it exists, the handlers are installed;
// its destructor puts the previous handlers back.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>

namespace lumetta::cli {

class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // True once a signal arrived or request() was called.
    bool requested() const;
    // The same, as a flag other threads may poll.
    const std::atomic<bool>& flag() const;

    // Waits up to `limit` for a request; true when there is one.
    bool wait(std::chrono::milliseconds limit);

    // Requests a cancel as the signal would (for tests and callers that
    // cancel for other reasons). Safe from any thread.
    void request();

    // Ends a wait early without requesting anything, so that the waiting
    // thread looks at the job again at once (the job has ended). Safe from
    // any thread.
    void wake();

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
    struct sigaction oldPipe_ {};
    struct sigaction oldWinch_ {};
};

// Blocks SIGINT, SIGTERM, SIGHUP and SIGWINCH in the calling thread while it
// exists, so that the threads it creates (the engine's) inherit the block
// and the signals reach the main thread only.
class SignalsBlockedForNewThreads {
public:
    SignalsBlockedForNewThreads();
    ~SignalsBlockedForNewThreads();
    SignalsBlockedForNewThreads(const SignalsBlockedForNewThreads&) = delete;
    SignalsBlockedForNewThreads& operator=(const SignalsBlockedForNewThreads&) = delete;

private:
    sigset_t old_;
};

} // namespace lumetta::cli

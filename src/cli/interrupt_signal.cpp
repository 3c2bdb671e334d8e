#include "cli/interrupt_signal.h"

#include "platform/emergency_cleanup.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace lumetta::cli {
namespace {

// Shared with the handler. The flag is lock-free, so the handler may set it.
std::atomic<bool> interruptRequested{false};
std::atomic<int> interruptWriteFd{-1};
int interruptReadFd = -1;

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void writeWakeByte() {
    const int fd = interruptWriteFd.load();
    if (fd < 0) {
        return;
    }
    const char byte = 1;
    // The pipe is non-blocking: when it is full, a wake is pending anyway.
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
}

extern "C" void onInterrupt(int signal) {
    const int savedErrno = errno;
    if (interruptRequested.exchange(true)) {
        // The second request: no more waiting for an orderly end.
        RunEmergencyCleanup();
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        sigset_t pending;
        sigemptyset(&pending);
        sigaddset(&pending, signal);
        ::sigprocmask(SIG_UNBLOCK, &pending, nullptr);
        // Not reached: the default action of the three ends the process.
        ::_exit(128 + signal);
    }
    writeWakeByte();
    errno = savedErrno;
}

extern "C" void onResize(int) {
    const int savedErrno = errno;
    writeWakeByte();
    errno = savedErrno;
}

} // namespace

InterruptSignal::InterruptSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot create the interrupt pipe");
    }
    interruptReadFd = fds[0];
    interruptWriteFd.store(fds[1]);
    interruptRequested.store(false);

    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    // One handler at a time: a second signal waits until the first
    // handler has returned, so it always sees the flag set.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
    ::sigaction(SIGHUP, &action, &oldHup_);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, &oldWinch_);
    // A closed pipe or terminal on the output ends the display (its writes
    // fail with EPIPE), never the download.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &oldPipe_);
}

InterruptSignal::~InterruptSignal() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGHUP, &oldHup_, nullptr);
    ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    ::sigaction(SIGWINCH, &oldWinch_, nullptr);
    const int writeFd = interruptWriteFd.exchange(-1);
    ::close(writeFd);
    ::close(interruptReadFd);
    interruptReadFd = -1;
}

bool InterruptSignal::requested() const {
    return interruptRequested.load();
}

const std::atomic<bool>& InterruptSignal::flag() const {
    return interruptRequested;
}

bool InterruptSignal::wait(std::chrono::milliseconds limit) {
    if (requested()) {
        return true;
    }
    struct pollfd entry {};
    entry.fd = interruptReadFd;
    entry.events = POLLIN;
    int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    if (ready > 0) {
        char drain[64];
        while (::read(interruptReadFd, drain, sizeof drain) > 0) {
        }
    }
    return requested();
}

void InterruptSignal::request() {
    interruptRequested.store(true);
    writeWakeByte();
}

void InterruptSignal::wake() {
    writeWakeByte();
}

SignalsBlockedForNewThreads::SignalsBlockedForNewThreads() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGWINCH);
    ::pthread_sigmask(SIG_BLOCK, &block, &old_);
}

SignalsBlockedForNewThreads::~SignalsBlockedForNewThreads() {
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace lumetta::cli

/*
 * Hands a function from one thread to the gate's own thread and blocks the caller until it has run
 * or been dropped. call() queues run() through Qt's event loop and then sleeps on a condition
 * variable; run() marks the shared Call as it proceeds. lock_ guards those marks as well as holds_
 * and closed_, but is never held while a function runs.
 */
#include "ui/sent_call_gate.h"

#include <QCoreApplication>
#include <QThread>

namespace lumetta::ui {

struct SentCallGate::Call {
    std::function<void()> function;
    bool running = false;
    bool done = false;
    bool dropped = false;
};

SentCallGate::SentCallGate(QObject* parent) : QObject(parent) {}

SentCallGate::~SentCallGate() {
    close();
}

bool SentCallGate::call(std::function<void()> function) {
    // On the gate's own thread a queued call would wait for itself, so the function runs directly.
    // Only closed_ refuses it here; an open UiWait does not.
    if (QThread::currentThread() == thread()) {
        {
            std::lock_guard guard(lock_);
            if (closed_) {
                return false;
            }
        }
        function();
        return true;
    }
    // Shared with the queued lambda, so the Call outlives a caller that gave up before run() was
    // reached.
    auto pending = std::make_shared<Call>();
    pending->function = std::move(function);
    std::unique_lock guard(lock_);
    if (!open()) {
        return false;
    }
    QMetaObject::invokeMethod(
        this, [this, pending] { run(pending); }, Qt::QueuedConnection);
    // A call that has started runs to its end even if a wait opens
    // meanwhile (it runs on the user-interface thread, which therefore is
    // not waiting for anyone).
    changed_.wait(guard, [&] { return pending->done || (!pending->running && !open()); });
    if (!pending->done) {
        pending->dropped = true;
    }
    return pending->done;
}

void SentCallGate::run(const std::shared_ptr<Call>& pending) {
    {
        std::lock_guard guard(lock_);
        if (pending->dropped || !open()) {
            pending->dropped = true;
            changed_.notify_all();
            return;
        }
        pending->running = true;
    }
    // Run without the lock, so the function may itself use the gate.
    pending->function();
    std::lock_guard guard(lock_);
    pending->done = true;
    changed_.notify_all();
}

void SentCallGate::close() {
    std::lock_guard guard(lock_);
    closed_ = true;
    changed_.notify_all();
}

SentCallGate::UiWait::UiWait(SentCallGate& gate) : gate_(gate) {
    std::lock_guard guard(gate_.lock_);
    ++gate_.holds_;
    gate_.changed_.notify_all();
}

SentCallGate::UiWait::~UiWait() {
    std::lock_guard guard(gate_.lock_);
    // Waits nest: with two alive holds_ is 2, and open() can be true again only when both have
    // ended.
    --gate_.holds_;
}

} // namespace lumetta::ui

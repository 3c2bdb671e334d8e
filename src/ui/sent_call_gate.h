// Runs functions on the user-interface thread for engine threads, the way a
// synchronously sent window message does: the calling thread waits until
// the function has run.
//
// The danger of such calls is a wait in both directions: an engine thread
// waits for the user-interface thread, which waits (in a stop, a cancel, the
// close of the program) for that engine thread to end. So the
// user-interface thread opens a UiWait around every call that waits for
// engine threads; while one is open, calls that have not started yet are
// dropped (call returns false at once), and so are new ones. A dropped call
// is a row report not drawn or a question not asked of a job that is being
// stopped anyway.
//
// Threads: call() from any thread (on the user-interface thread it runs the
// function at once); UiWait, close() and the destructor on the
// user-interface thread only. The gate must be created on the
// user-interface thread. Functions run in the order they were called by one
// thread; a function may open a modal dialog (its event loop keeps serving
// other calls). The gate is destroyed only after every thread that may
// call it has ended.
#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace lumetta::ui {

class SentCallGate : public QObject {
public:
    explicit SentCallGate(QObject* parent = nullptr);
    ~SentCallGate() override;

    // Runs `function` on the user-interface thread and returns when it has
    // run (true), or returns false without running it when the gate is held
    // by a UiWait or closed.
    bool call(std::function<void()> function);

    // Drops every call from now on (the program is closing).
    void close();

    // Held while the user-interface thread waits for engine threads.
    class UiWait {
    public:
        explicit UiWait(SentCallGate& gate);
        ~UiWait();
        UiWait(const UiWait&) = delete;
        UiWait& operator=(const UiWait&) = delete;

    private:
        SentCallGate& gate_;
    };

private:
    struct Call;
    void run(const std::shared_ptr<Call>& pending);
    bool open() const { return holds_ == 0 && !closed_; }

    std::mutex lock_;
    std::condition_variable changed_;
    int holds_ = 0;
    bool closed_ = false;
};

} // namespace lumetta::ui

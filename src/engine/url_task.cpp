#include "engine/url_task.h"

#include <cstdio>
#include <functional>
#include <system_error>

namespace lumetta {
namespace {

std::atomic<int> threadStartFailures{0};

} // namespace

URL_TASK::~URL_TASK() {
    stopThread();
}

void URL_TASK::resumeIfPaused(int32_t) {}

void URL_TASK::finish(int32_t) {}

void URL_TASK::terminate() {
    stopThread();
}

void URL_TASK::failThreadStarts(int count) {
    threadStartFailures.store(count);
}

int URL_TASK::createThread(TWebSession* newOwner, int32_t initialState) {
    if (thread_.joinable()) {
        stopThread();
    }
    owner = newOwner;
    {
        std::lock_guard guard(parkLock_);
        wakePending_ = false;
        parked_ = false;
        ended_ = false;
    }
    setState(initialState);
    if (threadStartFailures.load() > 0) {
        threadStartFailures.fetch_sub(1);
        std::lock_guard guard(parkLock_);
        ended_ = true;
        return 0;
    }
    // The new thread signals once it runs with this object; the creator
    // waits for that, so a thread has always taken its object before the
    // next one is created.
    std::mutex startLock;
    std::condition_variable startSignal;
    bool taken = false;
    try {
        thread_ = std::thread([this, &startLock, &startSignal, &taken] {
            {
                // Signalled under the lock: the creator's locals may go as
                // soon as it sees `taken`.
                std::lock_guard guard(startLock);
                taken = true;
                startSignal.notify_one();
            }
            threadMain();
        });
    } catch (const std::system_error&) {
        std::lock_guard guard(parkLock_);
        ended_ = true;
        return 0;
    }
    std::unique_lock wait(startLock);
    startSignal.wait(wait, [&] { return taken; });
    threadId = static_cast<uint32_t>(std::hash<std::thread::id>{}(thread_.get_id()));
    return 1;
}

void URL_TASK::threadMain() {
    run();
    std::lock_guard guard(parkLock_);
    ended_ = true;
    parkSignal_.notify_all();
}

int URL_TASK::assignUrl(std::string_view line) {
    if (line.empty()) {
        return 0;
    }
    failureCount = 0;
    url = parseUrlLine(line);
    return 1;
}

void URL_TASK::pause() {
    setState(STATE_PAUSED);
}

void URL_TASK::resume() {
    setState(STATE_RUNNING);
    wake();
}

void URL_TASK::wake() {
    std::lock_guard guard(parkLock_);
    wakePending_ = true;
    parkSignal_.notify_all();
}

void URL_TASK::park() {
    std::unique_lock guard(parkLock_);
    parked_ = true;
    parkSignal_.notify_all();
    parkSignal_.wait(guard, [this] { return wakePending_; });
    wakePending_ = false;
    parked_ = false;
}

void URL_TASK::parkFor(std::chrono::milliseconds limit) {
    std::unique_lock guard(parkLock_);
    parked_ = true;
    parkSignal_.notify_all();
    parkSignal_.wait_for(guard, limit, [this] { return wakePending_; });
    wakePending_ = false;
    parked_ = false;
}

bool URL_TASK::waitUntilParked(std::chrono::milliseconds limit) {
    std::unique_lock guard(parkLock_);
    return parkSignal_.wait_for(guard, limit, [this] { return parked_ || ended_; });
}

bool URL_TASK::stopThread() {
    setState(STATE_STOPPED);
    if (!thread_.joinable()) {
        return true;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        return true;
    }
    bool inTime = false;
    {
        std::unique_lock guard(parkLock_);
        wakePending_ = true;
        parkSignal_.notify_all();
        inTime = parkSignal_.wait_for(guard, STOP_WAIT, [this] { return ended_; });
    }
    if (!inTime) {
        std::fprintf(stderr, "lumetta: a task thread is late to stop; waiting for it\n");
    }
    thread_.join();
    return inTime;
}

} // namespace lumetta

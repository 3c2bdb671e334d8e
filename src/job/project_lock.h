// One run per project: an exclusive lock on the project folder.
//
// The lock is a flock(2) on the file "lock" in the project's state folder
// (JobIdentity::stateFolder), which is not part of the mirror. The kernel
// releases it when the holder ends, however it ends (kill -9 included), so
// a lock is never left behind. While it holds the lock, a run keeps its
// process id and start time in the file, so that a second run on the same
// project can say which run has it. Runs on save paths that share a project
// folder (site.job, site.html) share the lock, as they share the mirror.
//
// The descriptor is closed on exec: a child process (the help compiler)
// never inherits the lock.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view PROJECT_LOCK_NAME = "lock";

class ProjectLock {
public:
    enum class Result {
        Locked, // this object holds the lock
        Busy,   // another run holds it; holder() says which
        Failed, // the state folder or the lock file cannot be made
    };

    ProjectLock() = default;
    // Releases the lock.
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Takes the lock of the project whose job file is at `jobPath`, making
    // the project and state folders when they are missing. Never waits.
    Result acquire(const std::string& jobPath);
    // Releases the lock (when held).
    void release();
    bool held() const { return fd_ >= 0; }

    // After Busy: "pid <n>, started <UTC time>" as the holder wrote it, or
    // empty when it wrote nothing readable yet.
    const std::string& holder() const { return holder_; }
    // After Failed: the path and the system's error text.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string holder_;
    std::string error_;
};

} // namespace lumetta

#include "job/project_lock.h"

#include "job/job_identity.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace lumetta {
namespace {

// Longest holder line read back.
constexpr std::size_t HOLDER_TEXT_LIMIT = 200;

std::string startLine() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char when[32] = "";
    if (::gmtime_r(&now, &utc) != nullptr) {
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    }
    return "pid " + std::to_string(::getpid()) + ", started " + when + "\n";
}

std::string readHolder(int fd) {
    char buffer[HOLDER_TEXT_LIMIT];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        return {};
    }
    std::string text(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

} // namespace

ProjectLock::~ProjectLock() {
    release();
}

void ProjectLock::release() {
    if (fd_ < 0) {
        return;
    }
    // The holder line goes before the lock, so the next run never reads a
    // stale one while it holds the lock.
    if (::ftruncate(fd_, 0) != 0) {
        // Nothing more to do: the lock still ends with the descriptor.
    }
    ::close(fd_);
    fd_ = -1;
}

ProjectLock::Result ProjectLock::acquire(const std::string& jobPath) {
    release();
    holder_.clear();
    error_.clear();
    const JobIdentity job = jobIdentityFromJobPath(jobPath);
    if (job.stateFolder.empty()) {
        error_ = jobPath + ": no project folder";
        return Result::Failed;
    }
    std::error_code made;
    std::filesystem::create_directories(job.stateFolder, made);
    if (made) {
        error_ = job.stateFolder + ": " + made.message();
        return Result::Failed;
    }
    const std::string path = job.stateFolder + "/" + std::string(PROJECT_LOCK_NAME);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int cause = errno;
        if (cause == EWOULDBLOCK) {
            holder_ = readHolder(fd);
            ::close(fd);
            return Result::Busy;
        }
        error_ = path + ": " + std::strerror(cause);
        ::close(fd);
        return Result::Failed;
    }
    const std::string line = startLine();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        // The lock holds without the holder line; a second run then cannot
        // say who has it, but still keeps out.
    }
    fd_ = fd;
    return Result::Locked;
}

} // namespace lumetta

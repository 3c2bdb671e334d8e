#include "book/chm/chm_pseudo_terminal.h"

#include "platform/emergency_cleanup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumetta {
namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait for output, so that the deadline is checked often.
constexpr std::chrono::milliseconds POLL_SLICE{500};
// Pause between checks for the end of a program that has closed its
// terminal but not exited yet.
constexpr std::chrono::milliseconds REAP_SLICE{10};

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// Cuts the output into lines: CR and LF both end a line, and a line that
// reaches MAX_CHILD_LINE_BYTES is passed on as it is.
class LineSplitter {
public:
    explicit LineSplitter(const std::function<bool(std::string_view)>& onLine) : onLine_(onLine) {}

    bool feed(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\r' || c == '\n') {
                if (!flush()) {
                    return false;
                }
                continue;
            }
            line_.push_back(c);
            if (line_.size() >= MAX_CHILD_LINE_BYTES && !flush()) {
                return false;
            }
        }
        return true;
    }

    bool flush() {
        if (line_.empty()) {
            return true;
        }
        std::string line;
        line.swap(line_);
        return onLine_(line);
    }

private:
    const std::function<bool(std::string_view)>& onLine_;
    std::string line_;
};

void killGroup(pid_t pid) {
    // The child leads its own session and process group (forkpty).
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

void recordStatus(int status, ChildOutcome& outcome) {
    if (WIFEXITED(status)) {
        outcome.end = ChildOutcome::End::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::Signalled;
        outcome.signal = WTERMSIG(status);
    }
}

void reapKilled(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the program to exit until `deadline`; kills it after that.
void reap(pid_t pid, Clock::time_point deadline, ChildOutcome& outcome) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            recordStatus(status, outcome);
            return;
        }
        if (done < 0 && errno != EINTR) {
            outcome.end = ChildOutcome::End::Exited;
            return; // already reaped elsewhere; nothing is known of its end
        }
        if (Clock::now() >= deadline) {
            killGroup(pid);
            reapKilled(pid);
            outcome.end = ChildOutcome::End::TimedOut;
            return;
        }
        std::this_thread::sleep_for(REAP_SLICE);
    }
}

} // namespace

std::string FindExecutable(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return isExecutableFile(path) ? path : std::string();
    }
    const char* searchPath = std::getenv("PATH");
    std::string_view folders = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty()) {
            folder = ".";
        }
        std::string candidate = folder + "/" + std::string(name);
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        folders.remove_prefix(colon + 1);
    }
}

ChildOutcome RunInPseudoTerminal(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& workingFolder, std::chrono::milliseconds limit,
                                 const std::function<bool(std::string_view line)>& onLine,
                                 const std::function<bool()>& stopRequested) {
    ChildOutcome outcome;
    const Clock::time_point deadline = Clock::now() + limit;

    // Everything the child needs is made before the fork: between fork and
    // exec it may only make async-signal-safe calls.
    std::vector<std::string> argumentCopies;
    argumentCopies.reserve(arguments.size() + 1);
    argumentCopies.push_back(program);
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The child reports a failed chdir or exec through this pipe; a
    // successful exec closes it.
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
        outcome.error = errno;
        return outcome;
    }
    FileDescriptor reportRead(reportPipe[0]);
    FileDescriptor reportWrite(reportPipe[1]);

    struct termios raw {};
    ::cfmakeraw(&raw);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
    if (pid < 0) {
        outcome.error = errno;
        return outcome;
    }
    if (pid == 0) {
        int error = 0;
        if (::chdir(workingFolder.c_str()) != 0) {
            error = errno;
        } else {
            // Descriptors the program has no business with are closed on
            // exec (the report pipe is already).
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            // The compiler starts with default signal handling: no signal
            // blocked or ignored because this process blocks or ignores it
            // (a front end blocks Ctrl+C in its worker threads and ignores
            // SIGPIPE), so it can be interrupted and stopped.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::execve(argv[0], argv.data(), environ);
            error = errno;
        }
        [[maybe_unused]] ssize_t written = ::write(reportPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    FileDescriptor terminal(master);
    // Programs this process starts later have no use for the terminal.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Only the child may hold the write end, so that the read below ends
    // at its exec.
    reportWrite.reset();

    int childError = 0;
    ssize_t got = 0;
    while ((got = ::read(reportRead.get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof childError)) {
        reapKilled(pid);
        outcome.end = ChildOutcome::End::NotStarted;
        outcome.error = childError;
        return outcome;
    }

    LineSplitter lines(onLine);
    char buffer[4096];
    bool go = true;
    // A program still running when the process must end at once (a second
    // Ctrl+C) is killed by the emergency cleanup.
    const EmergencyChild registered(pid);
    const Clock::duration slice = stopRequested ? Clock::duration(CHILD_STOP_POLL) : POLL_SLICE;
    while (go) {
        if (stopRequested && stopRequested()) {
            go = false;
            break;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            killGroup(pid);
            reapKilled(pid);
            outcome.end = ChildOutcome::End::TimedOut;
            return outcome;
        }
        const auto wait = std::min<Clock::duration>(deadline - now, slice);
        pollfd watch{terminal.get(), POLLIN, 0};
        const int ready =
            ::poll(&watch, 1,
                   static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t count = ::read(terminal.get(), buffer, sizeof buffer);
        if (count > 0) {
            go = lines.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // End of output: EIO once the program's side of the terminal is
        // closed and everything it wrote has been read.
        go = lines.flush();
        break;
    }
    if (!go) {
        killGroup(pid);
        reapKilled(pid);
        outcome.end = ChildOutcome::End::Stopped;
        return outcome;
    }
    reap(pid, deadline, outcome);
    return outcome;
}

} // namespace lumetta

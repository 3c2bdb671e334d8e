// The built lumetta-cli as a running child process that a test can end
// abruptly (SIGKILL) or run under a file size limit (a full disk as far as
// the child can tell).
//
// Like runCli (cli_process.h), the child gets its own session, /dev/null as
// standard input and files for standard output and error. With a file size
// limit, RLIMIT_FSIZE is set in the child before it starts lumetta-cli, with
// SIGXFSZ ignored, so a write over the limit fails with EFBIG instead of
// killing it; the test process itself keeps its own limit. A child still
// running when the object goes is killed and reaped.
#pragma once

#include "cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumetta::testing {

class CliChild {
public:
    using Clock = std::chrono::steady_clock;

    // Starts LUMETTA_CLI_BINARY with `args` in the current environment; its
    // output files go to `scratch`. `fileSizeLimit`: the largest file the
    // child may write.
    CliChild(const std::vector<std::string>& args, const std::filesystem::path& scratch,
             std::optional<uint64_t> fileSizeLimit = std::nullopt)
        : outPath_((scratch / "cli-child-stdout.txt").string()),
          errPath_((scratch / "cli-child-stderr.txt").string()) {
        std::vector<std::string> argv{LUMETTA_CLI_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        rlimit limit{};
        if (fileSizeLimit && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = static_cast<rlim_t>(*fileSizeLimit);
        }
        // Everything the child needs is prepared above: between fork and
        // exec it calls only async-signal-safe functions.
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("cannot fork for " + argv[0]);
        }
        if (pid_ == 0) {
            ::setsid();
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
                ::dup2(err, 2) < 0) {
                ::_exit(127);
            }
            if (fileSizeLimit) {
                struct sigaction ignore {};
                ignore.sa_handler = SIG_IGN;
                ::sigaction(SIGXFSZ, &ignore, nullptr);
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    ::_exit(127);
                }
            }
            ::execve(pointers[0], pointers.data(), environ);
            ::_exit(127);
        }
    }

    ~CliChild() {
        if (!exitCode_ && pid_ > 0) {
            kill(SIGKILL);
            reap(0);
        }
    }

    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    void kill(int signal) {
        if (!exitCode_) {
            ::kill(pid_, signal);
        }
    }

    // The exit code once the child has ended (-1 when a signal ended it);
    // nothing while it runs.
    std::optional<int> poll() {
        if (!exitCode_) {
            reap(WNOHANG);
        }
        return exitCode_;
    }

    // Waits at most `limit` for the end.
    std::optional<int> waitFor(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (!poll() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return poll();
    }

    // Sends SIGKILL and waits for the end.
    void killNow() {
        kill(SIGKILL);
        while (!exitCode_) {
            reap(0);
        }
    }

    pid_t pid() const { return pid_; }
    std::string out() const { return readFileText(outPath_); }
    std::string err() const { return readFileText(errPath_); }

private:
    void reap(int options) {
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
        }
        if (done == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (done < 0) {
            exitCode_ = -1; // no such child any more
        }
    }

    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

} // namespace lumetta::testing

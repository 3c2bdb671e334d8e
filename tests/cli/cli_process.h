// Runs the built lumetta-cli binary as a child process for tests.
//
// The child gets its own session (so it has no controlling terminal and can
// never prompt on the test's terminal), /dev/null as standard input, and
// files for standard output and error, read back when it has ended.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lumetta::testing {

struct CliResult {
    int exitCode = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

inline std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts LUMETTA_CLI_BINARY with `args` in the current environment, in a
// session of its own, its standard input empty and its output going to
// cli-stdout.txt and cli-stderr.txt in `scratch`. Returns its process id,
// or -1 when it could not be started.
inline pid_t spawnCli(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    const std::string outPath = (scratch / "cli-stdout.txt").string();
    const std::string errPath = (scratch / "cli-stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    std::vector<std::string> argv{LUMETTA_CLI_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// The exit code and output of a finished run (exit code -1 when it did not
// exit normally).
inline CliResult cliResult(int status, bool exited, const std::filesystem::path& scratch) {
    CliResult result;
    result.exitCode = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFileText((scratch / "cli-stdout.txt").string());
    result.err = readFileText((scratch / "cli-stderr.txt").string());
    return result;
}

// Runs LUMETTA_CLI_BINARY with `args` in the current environment; its
// output files go to `scratch`.
inline CliResult runCli(const std::vector<std::string>& args,
                        const std::filesystem::path& scratch) {
    const pid_t pid = spawnCli(args, scratch);
    if (pid < 0) {
        throw std::runtime_error(std::string("cannot start ") + LUMETTA_CLI_BINARY);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return cliResult(status, true, scratch);
}

} // namespace lumetta::testing

/*
 * Checks that a program can be run on a pseudo-terminal with its output handed over line by line.
 * The helper below finds the program, runs it and gathers the lines and the outcome in a ChildRun,
 * which the tests compare. They cover the ways a run can end: a normal exit, a stop by the
 * callback, the time limit, a signal and a failure to start. They use ordinary system tools, such
 * as printf and sleep, as the programs to run.
 */
#include "book/chm/chm_pseudo_terminal.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

using namespace std::chrono_literals;
using testing::TestTempFolder;

struct ChildRun {
    ChildOutcome outcome;
    std::vector<std::string> lines;
};

ChildRun run(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder = "/", std::chrono::milliseconds limit = 60s,
             bool stopAtFirstLine = false) {
    ChildRun result;
    result.outcome = RunInPseudoTerminal(FindExecutable(program), arguments, folder, limit,
                                         [&](std::string_view line) {
                                             // The line is copied, because a string_view owns no
                                             // bytes and the result outlives the call. It is
                                             // stored before the return value asks for a stop, so
                                             // the line that stops the program is kept.
                                             result.lines.emplace_back(line);
                                             return !stopAtFirstLine;
                                         });
    return result;
}

TEST(ChmPseudoTerminal, ArgumentsReachTheProgramUninterpreted) {
    // The doubled backslashes leave the escapes for printf itself to expand. The result shows that
    // line ends are stripped, that the empty line is not reported and that "last" arrives although
    // no newline follows it. A shell in between would have run the "$(touch x)" part.
    const ChildRun result = run("printf", {"%s|%s\\r\\n\\nlast", "a b", "$(touch x); `id` *"});
    EXPECT_EQ(result.outcome.end, ChildOutcome::End::Exited);
    EXPECT_EQ(result.outcome.exitCode, 0);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"a b|$(touch x); `id` *", "last"}));
}

TEST(ChmPseudoTerminal, RunsInTheWorkingFolderAndReportsTheExitCode) {
    TestTempFolder folder;
    const ChildRun pwd = run("pwd", {}, folder.str());
    EXPECT_EQ(pwd.lines, std::vector<std::string>{folder.str()});
    const ChildRun failing = run("sh", {"-c", "echo failing; exit 3"});
    EXPECT_EQ(failing.outcome.end, ChildOutcome::End::Exited);
    EXPECT_EQ(failing.outcome.exitCode, 3);
    EXPECT_EQ(failing.lines, std::vector<std::string>{"failing"});
}

// The output is a terminal, so that programs write their lines as they go.
TEST(ChmPseudoTerminal, OutputIsATerminal) {
    const ChildRun result = run("sh", {"-c", "test -t 1 && test -t 2 && echo terminal"});
    EXPECT_EQ(result.lines, std::vector<std::string>{"terminal"});
}

// A line arrives while the program still runs: stopping at it ends a
// program that would otherwise run for an hour.
TEST(ChmPseudoTerminal, LinesArriveLiveAndTheCallbackCanStopTheProgram) {
    // With exec, sleep replaces the shell, so the process to be stopped is the sleeping one
    // itself. The limit is as long as the sleep, so a quick end can come only from the callback.
    const ChildRun result = run("sh", {"-c", "echo ready; exec sleep 3600"}, "/", 3600s, true);
    EXPECT_EQ(result.outcome.end, ChildOutcome::End::Stopped);
    EXPECT_EQ(result.lines, std::vector<std::string>{"ready"});
}

TEST(ChmPseudoTerminal, ProgramPastItsTimeLimitIsKilled) {
    const ChildRun result = run("sleep", {"3600"}, "/", 50ms);
    EXPECT_EQ(result.outcome.end, ChildOutcome::End::TimedOut);
}

TEST(ChmPseudoTerminal, LongLinesArriveInPieces) {
    // Ten bytes over the limit give one full piece and a second one of ten bytes.
    const std::string line(MAX_CHILD_LINE_BYTES + 10, 'x');
    const ChildRun result = run("printf", {"%s\\n", line});
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].size(), MAX_CHILD_LINE_BYTES);
    EXPECT_EQ(result.lines[1], "xxxxxxxxxx");
}

TEST(ChmPseudoTerminal, FailuresToStartAreReported) {
    TestTempFolder folder;
    const ChildRun missingFolder = run("pwd", {}, folder.str() + "/missing");
    EXPECT_EQ(missingFolder.outcome.end, ChildOutcome::End::NotStarted);
    EXPECT_EQ(missingFolder.outcome.error, ENOENT);
    // Called directly and not through run(), which would look the name up first and pass on an
    // empty path instead of this one.
    const ChildOutcome missingProgram = RunInPseudoTerminal(
        folder.str() + "/no-such-program", {}, "/", 60s, [](std::string_view) { return true; });
    EXPECT_EQ(missingProgram.end, ChildOutcome::End::NotStarted);
    EXPECT_EQ(missingProgram.error, ENOENT);
    EXPECT_EQ(FindExecutable("no-such-program-anywhere"), "");
    const std::string notExecutable = folder.str() + "/plain";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // The file exists and looks like a script, but without execute permission it must not count as
    // a program.
    std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
    EXPECT_EQ(FindExecutable(notExecutable), "");
}

TEST(ChmPseudoTerminal, SignalEndingTheProgramIsReported) {
    // "$$" is the process number of the shell, so the shell ends itself by the signal and has no
    // exit code of its own to report.
    const ChildRun result = run("sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(result.outcome.end, ChildOutcome::End::Signalled);
    EXPECT_EQ(result.outcome.signal, SIGTERM);
}

} // namespace
} // namespace lumetta

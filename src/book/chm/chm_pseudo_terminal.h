// Running a program with its output on a pseudo-terminal.
//
// Programs buffer their output when it goes to a pipe and write it out only
// at exit; on a terminal they write each line as it is made. Running the
// program on a pseudo-terminal lets the caller show its lines live.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Longest output line passed on in one piece; longer lines arrive in pieces
// of this size.
inline constexpr std::size_t MAX_CHILD_LINE_BYTES = 4096;

struct ChildOutcome {
    enum class End {
        NotStarted, // the program could not be started (error says why)
        Exited,     // it ended on its own (exitCode)
        Signalled,  // a signal ended it (signal)
        TimedOut,   // it ran longer than allowed and was killed
        Stopped,    // the line callback asked to stop, and it was killed
    };
    End end = End::NotStarted;
    int exitCode = -1;
    int signal = 0;
    int error = 0;
};

// The executable that `name` runs: a name holding "/" as it is, otherwise
// the first match in the folders of PATH; empty when none is executable.
std::string FindExecutable(std::string_view name);

// Runs `program` (a path, see FindExecutable) with `arguments` as its
// argument vector (no shell: nothing in them is interpreted) in the folder
// `workingFolder`, standard input, output and error on a new
// pseudo-terminal in raw mode. Each line it prints goes to `onLine` on the
// calling thread as soon as it arrives, without CR and LF; empty lines are
// dropped. When `onLine` returns false, or the program still runs after
// `limit`, or `stopRequested` (asked at least every CHILD_STOP_POLL) says
// so, the program and its process group are killed (End::Stopped for a
// stop). Returns once the program has ended and been reaped.
ChildOutcome RunInPseudoTerminal(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& workingFolder, std::chrono::milliseconds limit,
                                 const std::function<bool(std::string_view line)>& onLine,
                                 const std::function<bool()>& stopRequested = {});

// How often a running program's stop request is looked at.
inline constexpr std::chrono::milliseconds CHILD_STOP_POLL{100};

} // namespace lumetta

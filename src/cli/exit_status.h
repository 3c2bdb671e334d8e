// The exit statuses of lumetta-cli, one per way a run can end. The list of
// --help and the README are written from this table.
#pragma once

#include <string_view>

namespace lumetta::cli {

inline constexpr int EXIT_FINISHED = 0;    // the job ended normally
inline constexpr int EXIT_JOB_FAILED = 1;  // the job got nothing (end-of-job message)
inline constexpr int EXIT_USAGE = 2;       // bad arguments, URL, save path or limits
inline constexpr int EXIT_SAVE_PATH = 3;   // the project folder cannot be made or written
inline constexpr int EXIT_TEMP_FOLDER = 4; // the temporary folder cannot be used
inline constexpr int EXIT_CERTIFICATE = 5; // the root's server certificate was refused
inline constexpr int EXIT_PROXY_AUTH = 6;  // the proxy refused the credentials (407)
inline constexpr int EXIT_OUTPUT = 7;      // a requested output (the book) was not made
// Another run holds the project's lock (a temporary failure: try again).
inline constexpr int EXIT_PROJECT_LOCKED = 75;
inline constexpr int EXIT_CANCELLED = 130; // cancelled by a signal, job file written

struct ExitStatusEntry {
    int status;
    std::string_view meaning;
};

// In the order --help lists them.
inline constexpr ExitStatusEntry EXIT_STATUSES[] = {
    {EXIT_FINISHED, "the download finished"},
    {EXIT_JOB_FAILED, "nothing usable was downloaded (the message says why)"},
    {EXIT_USAGE, "invalid arguments, URL or save path, or a zero limit"},
    {EXIT_SAVE_PATH, "the project folder cannot be made or written"},
    {EXIT_TEMP_FOLDER, "the temporary folder (TMPDIR) cannot be used"},
    {EXIT_CERTIFICATE, "the root server's certificate was not accepted"},
    {EXIT_PROXY_AUTH, "the proxy refused the user name or password"},
    {EXIT_OUTPUT, "the download finished but the book could not be made"},
    {EXIT_PROJECT_LOCKED, "another run is working on the same project"},
    {EXIT_CANCELLED, "cancelled (Ctrl+C, SIGTERM, SIGHUP); the job file was written"},
};

} // namespace lumetta::cli

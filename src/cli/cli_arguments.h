// The command line of lumetta-cli, parsed into the two option records.
//
//   lumetta-cli [options] URL SAVE_PATH
//
// Parsing only reads the arguments: it touches no file, no environment
// variable and no terminal, so every rule here can be tested without a
// crawl. The URL and the save path are taken as typed; checking them is the
// job of download_target.h. The proxy password is never an argument: the
// request only says that one is needed (proxy_password.h obtains it).
#pragma once

#include "cli/starting_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetta::cli {

// Exit codes of lumetta-cli.
inline constexpr int EXIT_FINISHED = 0;   // the job ended normally
inline constexpr int EXIT_JOB_FAILED = 1; // the job got nothing (end-of-job message)
inline constexpr int EXIT_USAGE = 2;      // bad arguments, URL or save path
// Another run holds the project's lock (a temporary failure: try again).
inline constexpr int EXIT_PROJECT_LOCKED = 75;
inline constexpr int EXIT_CANCELLED = 130; // Ctrl+C: cancelled, job file written

// The environment variable that holds the proxy password.
inline constexpr const char* PROXY_PASSWORD_VARIABLE = "LUMETTA_PROXY_PASSWORD";

enum class CliAction { Run, Help, Version };

// File types that --types names, with the DOWN_TYPES flag each one sets.
struct FileTypeName {
    std::string_view name;
    std::size_t flag;
};
inline constexpr FileTypeName FILE_TYPE_NAMES[] = {
    {"image", 1}, {"archive", 2}, {"media", 3}, {"swf", 4}, {"pdf", 5}, {"chm", 6},
};

struct CliRequest {
    CliAction action = CliAction::Run;
    std::string url;      // as typed
    std::string savePath; // as typed
    DownloadOptions download;
    SystemOptions system;
    bool quiet = false;
    // --open: show the result with the desktop's default program when done.
    bool open = false;
    // --restart: the queue of an earlier run's job file is ignored.
    bool restart = false;
    // --proxy-user was given: the password must come from the environment
    // or a prompt before the run.
    bool needsProxyPassword = false;
};

struct ParseOutcome {
    bool ok = false;
    CliRequest request; // complete when ok
    std::string error;  // one short line when not ok; never holds a password
};

// Parses the arguments (without the program name) on top of `start`.
// Options may come before, between or after the two operands; "--" ends
// the options; "--name=value" and "--name value" are the same. --help and
// --version win over everything else. A later repetition of an option
// replaces the earlier value.
ParseOutcome parseArguments(const std::vector<std::string>& args, const StartingOptions& start);

// The text of --help; the defaults it quotes are those of `start`.
std::string usageText(const StartingOptions& start);

// The text of --version.
std::string versionText();

} // namespace lumetta::cli

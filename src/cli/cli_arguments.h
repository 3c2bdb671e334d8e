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

#include "cli/exit_status.h"
#include "cli/starting_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetta::cli {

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
    // --ca-file: the certificates to trust instead of the system's; empty
    // when not given.
    std::string caFile;
    // What the command line set itself; the rest comes from the stored
    // settings.
    bool modeGiven = false;
    bool proxyGiven = false;  // --proxy or --no-proxy
    bool limitsGiven = false; // any of the three limits
};

// A limit that the command line lifted for the run: the largest value the
// field holds, so the engine's checks never reach it.
inline constexpr int32_t LIFTED_LIMIT = INT32_MAX;

// The limits in force, for a line of their own: "10 files, no total size
// limit, 5 MB per file".
std::string limitsText(const DownloadOptions& options);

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

// The stored settings a run starts from, checked like the options given on
// the command line.
//
// The options pages of the desktop program (or a hand-edited settings file)
// can store values that no option would accept: a download mode of 9, a
// worker-count position outside its table, limits switched on with a limit
// of 0. A run reports each such value in one line and uses the default in
// its place; the stored file is left as it is. Limits switched on with a
// zero (or negative) limit stop the run with "Limit Error!", as a new
// download of the desktop program does.
#pragma once

#include "cli/cli_arguments.h"
#include "cli/starting_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetta::cli {

inline constexpr std::string_view LIMIT_ERROR_MESSAGE = "Limit Error!";

// Replaces every value of `start` that lies outside its range by the
// field's default; one line per value replaced, such as
// "stored DOWN_MODE 9 is not 1 to 4; using 1".
std::vector<std::string> repairStoredValues(StartingOptions& start);

// Limits are on and one of them is not a positive number.
bool hasZeroLimit(const DownloadOptions& options);

// The stored settings that `request` still uses and that differ from the
// records' defaults: the download mode (and depth), the proxy, the limits.
// Empty when the run uses none of them.
std::string storedSettingsInUse(const CliRequest& request);

} // namespace lumetta::cli

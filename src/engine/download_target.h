// Checking what a new download starts from: the root URL and the save path.
//
// The rules and messages are those of the desktop program's new-download
// flows, in their POSIX form. Both checks trim the text first and, when it
// passes, leave it in the form the download uses.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view INVALID_URL_MESSAGE = "Please input valid URL!";
inline constexpr std::string_view INVALID_SAVE_PATH_MESSAGE =
    "Please select directory to save task file!";

// Trims blanks at both ends and normalises the URL ("http://" in front
// unless it names http or https, scheme and host lower-cased, "/" for a bare
// host; the path keeps its case). False when the text is empty or the result
// is not an absolute URL with a host.
bool validateRootUrl(std::string& url);

// Trims blanks at both ends. True when the result is an absolute path whose
// folder part is a valid folder path (IsValidFolderPath: so not the root
// folder itself), whose file name is not empty and gives a project name
// (the part before its first "." is not empty), and which holds no control
// bytes and no empty folder name ("//"). Any other byte Linux allows in a
// file name is allowed (: * ? | < > " and \ too).
bool validateSavePath(std::string& path);

// What the flows do with a valid save path before they start: a file (or a
// link) that exists there is deleted; a folder is left alone. False when
// something was there and could not be removed.
bool removeFileAtSavePath(const std::string& path);

} // namespace lumetta

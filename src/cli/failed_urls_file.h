// failed.txt: the URLs a job of lumetta-cli gave up, beside the mirror.
//
// One line per failed URL, "<URL> <status>\n": the URL as it was requested
// (percent-encoded, so it holds no blank), one blank, then the HTTP status
// number ("404", "503") or the reason word of a failure without one
// ("connect", "timeout", "broken", "redirects", "certificate",
// "proxy-auth", "size-limit", "file", "session", "error"; see
// http/fetch_failure.h). Lines come in the order the
// URLs were given up.
//
// The file describes the latest run only: it is removed when a run starts
// and written at its end only when something failed.
#pragma once

#include "engine/buffer_file.h"

#include <string>
#include <string_view>

namespace lumetta::cli {

inline constexpr std::string_view FAILED_URLS_FILE_NAME = "failed.txt";

// "<source folder>/failed.txt" for the job file at `jobPath`.
std::string failedUrlsPath(const std::string& jobPath);

// Removes the file at `path` if there is one; true when none is left.
bool removeFailedUrls(const std::string& path);

// The reason listed in `failed` for the URL whose request form is
// `requestUrl` (its first line for it); empty when it is not listed.
std::string failureReasonOf(CBufferFile& failed, std::string_view requestUrl);

// Writes every line of `failed` (read from its first line, streamed, so its
// size does not matter) to `path`, creating the folder when needed and
// replacing an older file only once the new one is complete. True on
// success; false leaves no partial file.
bool writeFailedUrls(CBufferFile& failed, const std::string& path);

} // namespace lumetta::cli

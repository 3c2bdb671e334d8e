// The name a file has while it is being downloaded.
//
// A transfer writes into a partial file beside its final file and renames it
// to the final name only when the transfer has ended as done. So a file under
// a final name is always complete, whatever ends the program (a crash, a kill,
// a power cut while the rename has not happened yet), and the existence test
// that makes a rerun skip what it has never takes a half file for a whole one.
//
// The partial name of "<folder>/<name>" is "<folder>/.<name>#.part": hidden,
// with an extension that is no page's, and with a "#", which local naming
// removes from every name it makes, so no URL is ever mirrored under a
// partial name. The name depends on the final name alone: a later fetch of
// the same URL writes over what an interrupted one left behind. A final name
// too long for the partial form gets a hash of it instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view PARTIAL_DOWNLOAD_END = "#.part";

// The partial file of the final file at `finalPath`; empty for an empty path.
std::string PartialDownloadPath(std::string_view finalPath);

// True when the file name `name` (no folder) is a partial file's.
bool IsPartialDownloadName(std::string_view name);

// Removes every partial file below `folder` (symbolic links are not
// followed); returns how many were removed.
uint32_t RemovePartialDownloads(const std::string& folder);

} // namespace lumetta

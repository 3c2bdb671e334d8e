// What the contents and index files of a book show for a file, and the file
// tests that decide whether a file is listed.
#pragma once

#include "html/html_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// True when `path` is a regular file that can be opened for reading and is
// not empty. Folders, devices and pipes never count.
bool FileHasContent(const std::string& path);

// True when "</html>" (any case) occurs in the second half of the loaded
// page: a page cut short by a broken download has none there.
bool HasHtmlEnd(const CHtmlFile& page);

// The name of the file or folder at `path` (after its last "/") as the book
// shows it: file names are UTF-8, the book's text is in `ansiCodePage`;
// characters that code page cannot hold become "?".
std::string FileEntryName(std::string_view path, int32_t ansiCodePage);

// The entry name of the loaded page at `path`: its title when the title has
// at least two bytes, re-encoded from the page's declared charset when it
// declares one (ConvertTitleCharset); otherwise FileEntryName.
std::string PageEntryName(const CHtmlFile& page, std::string_view path, int32_t ansiCodePage);

} // namespace lumetta

// What the contents and index files of a book show for a file, and the file
// tests that decide whether a file is listed.
#pragma once

#include "html/html_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// True when `path` is a regular file that can be opened for reading and is
// not empty. Folders, devices and pipes never count.
bool FileHasContent(const std::string& path);

// Longest title text read for an entry name; a longer title is cut there.
inline constexpr std::size_t MAX_ENTRY_TITLE_BYTES = 16384;

// The name of the file or folder at `path` (after its last "/") as the book
// shows it: file names are UTF-8, the book's text is in `ansiCodePage`
// (SitemapText: characters that code page cannot hold become "?", those
// that would cut a sitemap value are written as look-alikes).
std::string FileEntryName(std::string_view path, int32_t ansiCodePage);

// The entry name of the loaded page at `path`: the text of the page's own
// title read in the page's encoding (PageTitleUtf8, at most
// MAX_ENTRY_TITLE_BYTES of it), its character references decoded and its
// white space collapsed (TitleText), written for the sitemap in
// `ansiCodePage` (SitemapText), when that gives at least two bytes;
// otherwise FileEntryName.
std::string PageEntryName(const CHtmlFile& page, std::string_view path, int32_t ansiCodePage);

} // namespace lumetta

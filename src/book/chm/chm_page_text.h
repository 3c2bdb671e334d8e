// The searchable text of a page of the book: its title and the text a
// reader sees, read without markup, scripts or styles.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lumetta {

// Largest page read for the full-text index; a larger page is not indexed.
inline constexpr std::size_t MAX_SEARCH_PAGE_BYTES = 8u * 1024u * 1024u;

struct ChmPageText {
    std::string title; // UTF-8, white space collapsed
    std::string text;  // UTF-8, lines separated by "\n"
};

// The page at `path` decoded to UTF-8 (its byte order mark, declaring meta
// or the default encoding decide) and read by the plain extraction of the
// text output (PlainTextOfPage), which is linear in the page's size
// whatever it holds. Empty when the file cannot be read, is not a regular
// file or is larger than MAX_SEARCH_PAGE_BYTES.
std::optional<ChmPageText> ReadChmPageText(const std::string& path);

} // namespace lumetta

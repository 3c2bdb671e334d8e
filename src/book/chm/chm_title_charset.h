// Reading page titles in the encoding of their page.
#pragma once

#include "html/html_file.h"

#include <cstddef>
#include <optional>
#include <string>

namespace lumetta {

// The text of the page's own title (GetDocumentTitle, character references
// not decoded) in UTF-8, read in the page's encoding as FindPageCharset
// finds it (byte order mark, declaring <meta>, else UTF-8 when the page is
// valid UTF-8 and windows-1252 otherwise), so a title reads as the page's
// text does. At most `maxBytes` bytes of the title are decoded. A UTF-16
// page (byte order mark FF FE or FE FF) is read again from `path` as it is
// on disk and decoded whole before its title is looked for, since its bytes
// are not single-byte text. Nothing when the page has no closed title (or
// its file cannot be read again).
std::optional<std::string> PageTitleUtf8(const CHtmlFile& page, const std::string& path,
                                         std::size_t maxBytes);

} // namespace lumetta

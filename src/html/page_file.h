// Deciding whether a downloaded file is an HTML page.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumetta {

// Extensions that make a local file an HTML page.
inline constexpr std::array<std::string_view, 6> PAGE_EXTENSIONS = {".htm", ".html", ".shtml",
                                                                    ".asp", ".aspx", ".php"};

// The system file that registers content types by extension.
inline constexpr const char* MIME_TYPES_FILE = "/etc/mime.types";

// The registered content type of `extension` (with or without its leading
// dot, any letter case): from MIME_TYPES_FILE, read once per process; ".htm"
// and ".html" are "text/html" always. Empty when none is registered.
std::string RegisteredContentType(std::string_view extension);

// True for an HTML page: the file exists and its extension is registered as
// "text/html" or is one of PAGE_EXTENSIONS (letter case ignored), or
// "<html" (any case) occurs in its first 510 bytes.
bool IsPageFile(std::string_view path);

// Whether the extension of the file named in `path` makes it a page (the
// first rule of IsPageFile).
bool HasPageExtension(std::string_view path);

// IsPageFile for a regular file at `path` that holds `bytes`, read from the
// bytes instead of the file.
bool IsPageContent(std::string_view path, std::string_view bytes);

} // namespace lumetta

// Re-encoding page titles into the code page of a book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// True when `bytes` read as UTF-16 text: an even count of at least two
// bytes that starts with a byte order mark, or whose 16-bit units (little
// endian) are all non-zero and at least half of them have a zero high byte,
// as text in a Latin script stored in UTF-16 has. Single-byte text never
// holds the zero bytes this needs.
bool IsUtf16Text(std::string_view bytes);

// Re-encodes the first `length` bytes of `title` (a page title as found in
// the page) into `ansiCodePage`:
//  1. UTF-16 text (IsUtf16Text) is read as UTF-16, byte order mark dropped;
//  2. otherwise the code page of `charset` (CharsetToCodePage) is the
//     source; a charset without a code page leaves the title as it is.
// Characters that `ansiCodePage` cannot hold become "?". The result
// replaces the title when it is not empty; when nothing could be converted
// the title stays as it was.
void ConvertTitleCharset(std::string_view charset, std::string& title, std::size_t length,
                         int32_t ansiCodePage);

} // namespace lumetta

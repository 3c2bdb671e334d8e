// Character references in page text, decoded without a parser for the plain
// extraction of a page's text.
//
// Numeric references ("&#233;", "&#xE9;", the ";" may be missing) decode as
// a browser decodes them: 0, surrogates and numbers past U+10FFFF give
// U+FFFD, and 0x80 to 0x9F the windows-1252 characters at those bytes.
// Named references are those of HTML 4 (the Latin-1, symbol and Greek
// sets, "&amp;", "&lt;", ...) and "&apos;"; without their ";" only the
// Latin-1 ones and "&amp;", "&lt;", "&gt;", "&quot;" decode, as in
// browsers. The rarer names that HTML added later are left as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetta {

// Decodes the reference at the start of `text` (which starts with "&")
// and appends its UTF-8 to `out`; the number of bytes it took, or 0 (with
// nothing appended) when `text` starts with no reference this decodes.
std::size_t DecodeCharacterReference(std::string_view text, std::string& out);

} // namespace lumetta

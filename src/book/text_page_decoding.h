// Page bytes to UTF-8 for the text output.
//
// A page's bytes are decoded by the character set the page declares in a
// <meta> tag, with the labels browsers treat as another set mapped to it
// (ISO-8859-1 and US-ASCII read as windows-1252, GB2312 as GBK, a declared
// UTF-16 on a byte page as UTF-8, ...). A UTF-8 byte order mark wins over
// any declaration and is dropped. A page without a usable declaration is
// UTF-8 when its bytes are valid UTF-8 and windows-1252 otherwise. A byte
// sequence the chosen set cannot decode becomes U+FFFD, so the result is
// always valid UTF-8 and no input makes decoding fail.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// The character set label of the first <meta> tag (any case) that holds
// "charset" followed by "=" and a label (spaces and one quote allowed before
// it): letters, digits and . _ : + -, as written. "" when there is none.
std::string DeclaredCharset(std::string_view page);

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
bool IsValidUtf8(std::string_view text);

// The page decoded to UTF-8 as described above.
std::string DecodePageToUtf8(std::string_view page);

} // namespace lumetta

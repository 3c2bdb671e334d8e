// Text written into the XML files of an EPUB book.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// Appends `text` (UTF-8) as XML character data: "&", "<" and ">" as
// references, and in an attribute value (`attribute`) '"' as well.
// Characters XML 1.0 does not allow (control characters other than tab
// and line feed, a carriage return, U+FFFE, U+FFFF) are left out, and so
// is every byte that starts no well-formed UTF-8 sequence.
void AppendXmlText(std::string& out, std::string_view text, bool attribute = false);

// AppendXmlText into a new string.
std::string XmlText(std::string_view text, bool attribute = false);

// `value` as an XML name without colons, fit for an id attribute: ASCII
// letters, digits, ".", "-" and "_" are kept, every other byte is written
// as "_" and its two hexadecimal digits, and a "_" goes in front when the
// result would not start with a letter or "_". Empty for an empty value.
std::string XmlIdOf(std::string_view value);

} // namespace lumetta

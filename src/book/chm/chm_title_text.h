// The text a reader sees of a page title.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// `title`, the UTF-8 text of a title element as the page holds it, read as a
// browser reads it: character references decoded (every named reference of
// HTML, decimal and hexadecimal ones), then each run of white space and
// control characters made one blank, none left at either end. A
// "</title" inside `title` ends it there.
std::string TitleText(std::string_view title);

} // namespace lumetta

// The references of a style sheet in an EPUB book: every url(...) and
// every @import "..." names a file the book must hold.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

// Gives the reference a book writes for a reference of the style sheet, or
// nothing when the book does not hold what it names.
using CssLinkResolver = std::function<std::optional<std::string>(std::string_view reference)>;

// `css` with the reference of every url(...) (any letter case, quoted or
// not) and of every @import with a string replaced by what `resolve`
// gives, written quoted. A reference the book cannot hold becomes "none"
// in place of its url(...), and an @import of it is dropped up to its ";".
// Comments and other strings are copied as they are; the scan is one pass
// in time linear in the text, and text it cannot read (an unclosed string
// or url) is copied as it is.
std::string RewriteCssLinks(std::string_view css, const CssLinkResolver& resolve);

} // namespace lumetta

// How a name is written into the value of a sitemap entry
// (<param name="Name" value="...">) of a book's contents and index files.
//
// chmcmd puts the contents and index files into the book as they are, and
// readers parse them there; chmcmd also parses the index file itself to
// build the book's binary index. Tried with chmcmd 3.2.2 and the binary
// index read back from the book:
//  - no character reference is decoded: "&quot;", "&lt;" and "&#8212;"
//    stay as written;
//  - a '"' ends the value and a '>' ends the tag: the name is cut there;
//  - '<', '&' and "'" come through as they are.
// A reader that finds the end of a tag by the next '>', or a tag by its
// '<', cuts a name at those characters too.
//
// A name is therefore plain text, never a reference, and the three
// characters that can cut it are written as look-alikes that cannot: '"' as
// a typographic quote (U+201C at the start of a word, U+201D elsewhere,
// held by every code page a book uses), '<' and '>' as U+2039 and U+203A,
// or U+FF1C and U+FF1E in the code pages of East Asian books, which lack
// the first pair, or "(" and ")" in a code page with neither. '&' is
// written as itself: chmcmd keeps it, and a reader that decodes references
// leaves an '&' that starts none as it is. Control characters (line breaks
// among them) become blanks.
//
// chmcmd reads the index file as UTF-8 for its binary index, so there
// every character beyond ASCII of a book in another code page reads as "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// `text` (UTF-8) as it is written into a sitemap value, in `codePage`;
// characters the code page cannot hold become "?". When the code page has
// no conversion the UTF-8 text is kept.
std::string SitemapText(std::string_view text, int32_t codePage);

} // namespace lumetta

// Reading the entries of a contents (.hhc) or index (.hhk) file.
//
// Both files are HTML lists of sitemap objects:
//   <UL><LI><OBJECT type="text/sitemap">
//     <param name="Name" value="Chapter"><param name="Local" value="a.html">
//   </OBJECT><UL> ...nested entries... </UL></UL>
// An entry is one such object; its level is the number of lists around it
// less one (0 for the outermost list). In an index the first Name is the
// keyword and every further Name/Local pair names one more page; a
// "See Also" value points to another keyword instead of pages. Objects of
// another type (the "text/site properties" of a contents file) are no
// entries.
//
// The reader is a single pass over the bytes: tags are found by "<" and
// their end by the first ">" outside quotes, comments are skipped, and
// every other markup is ignored, so any input gives some list of entries
// in time linear in its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

struct ChmSitemapEntry {
    int level = 0;
    // The Name values in order, as text: in UTF-8, character references
    // decoded ("&#8212;", "&amp;"), white space collapsed.
    std::vector<std::string> names;
    // The Local values in order, as written.
    std::vector<std::string> locals;
    std::string seeAlso; // UTF-8 like the names; empty: none
};

// Deepest level an entry gets; deeper lists count as this level.
inline constexpr int MAX_SITEMAP_LEVEL = 64;

// The entries of `text`, whose bytes are in the code page `codePage` (the
// book's); a name that is not valid text of that code page keeps U+FFFD
// for its undecodable bytes.
std::vector<ChmSitemapEntry> ReadSitemapEntries(std::string_view text, int32_t codePage);

// A Name value's text as ReadSitemapEntries gives it.
std::string SitemapNameText(std::string_view value, int32_t codePage);

} // namespace lumetta

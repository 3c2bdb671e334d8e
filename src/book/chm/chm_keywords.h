// The keywords of a book's index, as its binary index holds them.
//
// The index file lists keywords (the first Name of an entry), each with
// the pages it leads to (its Local values) or a "See Also" keyword, and
// sub-keywords one list deeper. The binary index keeps them sorted, each
// keyword once: entries of the same keyword under the same parent are
// merged, their pages in order, each page once. A sub-keyword is stored
// with its parents in front, separated by ", " ("Tools, Hammer"), and
// knows where its own text starts; it follows its parent, sorted among its
// siblings. Keywords compare without regard to letter case first (ASCII,
// Latin-1, Greek and Cyrillic letters), then by code point.
#pragma once

#include "book/chm/chm_sitemap_entries.h"
#include "book/chm/chm_topics.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

struct ChmKeyword {
    std::u16string text;          // the parents' texts and its own, ", " between
    uint32_t ownTextStart = 0;    // where its own text starts in `text`
    uint16_t level = 0;           // 0 for a top-level keyword
    std::vector<uint32_t> topics; // topic numbers
    std::u16string seeAlso;       // empty: none
};

// Longest keyword text kept, in UTF-16 units, and longest text of a
// sub-keyword with its parents; longer ones are cut.
inline constexpr std::size_t MAX_KEYWORD_UNITS = 255;
inline constexpr std::size_t MAX_KEYWORD_PATH_UNITS = 600;

// The keywords of the index `entries` in the order the binary index holds
// them. `topicOfLocal` gives the topic of a Local value; Locals without a
// topic are left out. A keyword left with no page, no see-also and no
// sub-keyword is dropped; entries without a name are skipped. An entry
// deeper than the one before it by more than one level hangs below that
// one.
std::vector<ChmKeyword> CollectChmKeywords(
    const std::vector<ChmSitemapEntry>& entries,
    const std::function<std::optional<uint32_t>(const std::string& local)>& topicOfLocal);

// `utf8` (valid UTF-8) as UTF-16 code units.
std::u16string Utf16Of(std::string_view utf8);

} // namespace lumetta

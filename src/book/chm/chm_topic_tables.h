// The book's topic tables: "/#TOPICS", "/#URLTBL" and "/#URLSTR".
//
// Viewers go from a topic number to the page and its title through them:
//  - #TOPICS holds 16 bytes per topic, in topic order: the offset of the
//    topic's entry in the binary contents (0: none), the
//    offset of its title in "/#STRINGS" (0xFFFFFFFF: no title), the
//    offset of its entry in #URLTBL, a flag word (6 when the contents name
//    the topic, 2 otherwise) and a zero word;
//  - #URLTBL holds 12 bytes per topic, 341 to a 4096-byte block (the last
//    four bytes of a full block are zero): an id unique in the book (the
//    topic number here, so the entries are in id order), the topic number
//    and the offset of the topic's entry in #URLSTR;
//  - #URLSTR starts with a zero byte; an entry is the offset of an outside
//    URL (0: none), the offset of a frame name in "/#STRINGS" (0: none),
//    both 32 bits, and the page's path in the book without the leading "/",
//    zero-terminated. An entry never runs across a 4096-byte block: the
//    rest of the block is filled with zero bytes first.
// Titles go into "/#STRINGS" in the book's code page.
#pragma once

#include "book/chm/chm_string_table.h"
#include "book/chm/chm_topics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta {

inline constexpr uint32_t CHM_TOPIC_ENTRY_SIZE = 16;
inline constexpr uint32_t CHM_URLTBL_ENTRY_SIZE = 12;
inline constexpr uint32_t CHM_URLTBL_BLOCK = 4096;
inline constexpr uint32_t CHM_URLTBL_ENTRIES_PER_BLOCK = 341;
inline constexpr uint32_t CHM_URLSTR_BLOCK = 4096;

struct ChmTopicTables {
    std::string topics; // #TOPICS
    std::string urltbl; // #URLTBL
    std::string urlstr; // #URLSTR
};

// The tables of `topics`; titles are converted to `codePage` (what it cannot
// hold becomes "?") and added to `strings`. `contentsEntries` gives, by
// topic number, the offset of the topic's entry in the binary contents
// (chm_contents_index.h); a topic it does not cover gets 0.
ChmTopicTables MakeChmTopicTables(const std::vector<ChmTopic>& topics, ChmStringTable& strings,
                                  int32_t codePage,
                                  const std::vector<uint32_t>& contentsEntries = {});

// `utf8` in `codePage`, as the book's texts are stored; what the code page
// cannot hold becomes "?". UTF-8 stays as it is when there is no
// conversion.
std::string ChmTextInCodePage(const std::string& utf8, int32_t codePage);

// The offset in #URLTBL of topic `number`'s entry.
uint32_t ChmUrltblOffset(uint32_t number);

} // namespace lumetta

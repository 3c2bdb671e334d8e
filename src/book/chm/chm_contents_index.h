// The book's binary contents, "/#TOCIDX": the contents tree in a form
// viewers read without parsing the contents file (whose names some viewers
// cut at an "&").
//
// A 4096-byte header whose first 32 bits give the offset of the first
// top-level entry (the other header fields are left zero), then one entry
// per contents entry, in the contents' order, each followed by its
// children: 16 bits of zero twice, flags (4: a book, shown as a folder;
// 8: it opens a topic), the topic number when it opens one, else the
// offset of its name in "/#STRINGS", the offset of its parent entry (0 for
// a top-level one), the offset of its next sibling (0 for the last), and
// for a book the offset of its first child (0 for none). An entry that
// opens a topic is shown with the topic's title; an entry that has
// children, or opens none, is a book.
#pragma once

#include "book/chm/chm_sitemap_entries.h"
#include "book/chm/chm_string_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetta {

inline constexpr uint32_t CHM_CONTENTS_INDEX_HEADER_SIZE = 4096;
inline constexpr uint32_t CHM_CONTENTS_BOOK = 4;
inline constexpr uint32_t CHM_CONTENTS_TOPIC = 8;

struct ChmContentsIndex {
    std::string bytes;
    // By topic number: the offset of the first entry that opens it (0:
    // none), for the topic table.
    std::vector<uint32_t> topicEntries;
};

// `topicOfLocal` gives the topic a Local value opens, if any; names of
// entries without a topic go into `strings` in `codePage`.
ChmContentsIndex MakeChmContentsIndex(
    const std::vector<ChmSitemapEntry>& contents, std::size_t topicCount,
    const std::function<std::optional<uint32_t>(const std::string& local)>& topicOfLocal,
    ChmStringTable& strings, int32_t codePage);

} // namespace lumetta

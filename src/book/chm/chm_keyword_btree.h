// The book's binary index: "/$WWKeywordLinks/BTree" with its companions
// "/$WWKeywordLinks/Map" and "/$WWKeywordLinks/Property".
//
// BTree is a 76-byte header followed by 2048-byte blocks. The header: the
// signature 0x293B, flags (2), the block size, the format text "X44" in 16
// bytes, 0, the number of the last listing block, the number of the root
// block, -1, the number of blocks, the depth of the tree, the number of
// keywords, the code page and language id of the book, and zeros.
//
// Every block written here is a listing block, chained in keyword order:
// the free bytes at its end (16 bits), its number of entries (16 bits),
// the numbers of the previous and next block (-1 for none), then the
// entries. The tree is one level deep: its root is the first listing
// block, and a reader walks the chain. An entry is the keyword
// (chm_keywords.h) in UTF-16 with a zero unit at its end, 2 when it is a
// see-also keyword (else 0), its level, where its own text starts, 0, the
// number of its pages (1 for a see-also keyword), then either the topic numbers of its pages or the
// see-also keyword (UTF-16, zero-terminated), then 1 and the keyword's
// running number times 13. An entry never runs across a block: a keyword
// with more pages than one block holds keeps the pages that fit.
//
// Map holds the number of listing blocks and, for each, the number of
// keywords in the blocks before it (32 bits) and its block number (16
// bits). Property is 2 followed by 28 zero bytes.
#pragma once

#include "book/chm/chm_keywords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta {

inline constexpr uint32_t CHM_BTREE_HEADER_SIZE = 0x4C;
inline constexpr uint32_t CHM_BTREE_BLOCK_SIZE = 2048;

struct ChmKeywordFiles {
    std::string btree;
    std::string map;
    std::string property;
};

ChmKeywordFiles MakeChmKeywordFiles(const std::vector<ChmKeyword>& keywords, int32_t codePage,
                                    uint32_t languageId);

} // namespace lumetta

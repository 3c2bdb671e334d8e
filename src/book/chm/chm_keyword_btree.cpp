/*
 * Packs keywords, in the order given, into fixed-size blocks and returns the three files as
 * strings. MakeChmKeywordFiles first gathers the entries into blocks in memory, because the header
 * holds the block count and comes before the blocks. entryBytes cuts a keyword's page list to what
 * one block can take. A second pass writes each block with its links and adds its record to the
 * map.
 */
#include "book/chm/chm_keyword_btree.h"

#include "book/chm/itsf_bytes.h"

#include <algorithm>

namespace lumetta {
namespace {

constexpr uint16_t SIGNATURE = 0x293B;
constexpr uint16_t FLAGS = 2;
constexpr uint32_t NONE = 0xFFFFFFFF;
constexpr uint32_t BLOCK_HEADER_SIZE = 12;
constexpr uint32_t BLOCK_ROOM = CHM_BTREE_BLOCK_SIZE - BLOCK_HEADER_SIZE;
constexpr uint16_t SEE_ALSO = 2;
constexpr uint32_t ENTRY_NUMBER_STEP = 13;

void appendUtf16(std::string& out, const std::u16string& text) {
    for (char16_t unit : text) {
        appendU16(out, unit);
    }
    appendU16(out, 0);
}

// One entry's bytes; pages that would not fit a block are left out.
std::string entryBytes(const ChmKeyword& keyword, uint32_t number) {
    std::string out;
    appendUtf16(out, keyword.text);
    // Pages win over a see-also: a keyword with both is written as a plain one, without its
    // see-also text.
    const bool seeAlso = keyword.topics.empty() && !keyword.seeAlso.empty();
    appendU16(out, seeAlso ? SEE_ALSO : 0);
    appendU16(out, keyword.level);
    appendU32(out, keyword.ownTextStart);
    appendU32(out, 0);
    // The bytes besides the page numbers: those written so far, 4 for the count and 8 for the two
    // closing numbers. For "cat" that is 20 + 12 = 32, which leaves (2036 - 32) / 4 = 501 pages.
    const std::size_t fixed = out.size() + 4 + 8;
    if (seeAlso) {
        appendU32(out, 1);
        appendUtf16(out, keyword.seeAlso);
    } else {
        // The inner minimum keeps the unsigned subtraction from wrapping when the text alone
        // overfills a block; room is then 0.
        const std::size_t room = (BLOCK_ROOM - std::min<std::size_t>(fixed, BLOCK_ROOM)) / 4;
        const std::size_t count = std::min(keyword.topics.size(), room);
        appendU32(out, static_cast<uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            appendU32(out, keyword.topics[i]);
        }
    }
    appendU32(out, 1);
    appendU32(out, number * ENTRY_NUMBER_STEP);
    return out;
}

struct Block {
    std::string entries;
    uint16_t count = 0;
    uint32_t firstKeyword = 0;
};

} // namespace

ChmKeywordFiles MakeChmKeywordFiles(const std::vector<ChmKeyword>& keywords, int32_t codePage,
                                    uint32_t languageId) {
    // Starting with one block gives an empty keyword list a root too, and keeps blockCount - 1
    // from wrapping.
    std::vector<Block> blocks(1);
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        const std::string entry = entryBytes(keywords[i], static_cast<uint32_t>(i));
        if (blocks.back().entries.size() + entry.size() > BLOCK_ROOM) {
            blocks.push_back({});
            // Index i equals the number of keywords in the earlier blocks, the figure the map
            // needs.
            blocks.back().firstKeyword = static_cast<uint32_t>(i);
        }
        blocks.back().entries += entry;
        ++blocks.back().count;
    }

    ChmKeywordFiles files;
    std::string& btree = files.btree;
    const auto blockCount = static_cast<uint32_t>(blocks.size());
    appendU16(btree, SIGNATURE);
    appendU16(btree, FLAGS);
    appendU16(btree, static_cast<uint16_t>(CHM_BTREE_BLOCK_SIZE));
    std::string format = "X44";
    format.resize(16, '\0');
    btree += format;
    appendU32(btree, 0);
    appendU32(btree, blockCount - 1); // the last listing block
    appendU32(btree, 0);              // the root: the first block
    appendU32(btree, NONE);
    appendU32(btree, blockCount);
    appendU16(btree, 1); // depth
    appendU32(btree, static_cast<uint32_t>(keywords.size()));
    appendU32(btree, static_cast<uint32_t>(codePage));
    appendU32(btree, languageId);
    btree.resize(CHM_BTREE_HEADER_SIZE, '\0');

    appendU16(files.map, static_cast<uint16_t>(std::min<uint32_t>(blockCount, 0xFFFF)));
    for (uint32_t i = 0; i < blockCount; ++i) {
        const Block& block = blocks[i];
        appendU16(btree, static_cast<uint16_t>(BLOCK_ROOM - block.entries.size()));
        appendU16(btree, block.count);
        appendU32(btree, i == 0 ? NONE : i - 1);
        appendU32(btree, i + 1 == blockCount ? NONE : i + 1);
        btree += block.entries;
        // Pads to an absolute end, so block 0 ends at 76 + 2048 = 2124 whatever its entries take.
        btree.resize(CHM_BTREE_HEADER_SIZE + (i + 1) * CHM_BTREE_BLOCK_SIZE, '\0');

        appendU32(files.map, block.firstKeyword);
        appendU16(files.map, static_cast<uint16_t>(i));
    }

    appendU32(files.property, 2);
    files.property.resize(32, '\0');
    return files;
}

} // namespace lumetta

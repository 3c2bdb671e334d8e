#include "book/chm/chm_index_header.h"
#include "book/chm/chm_keyword_btree.h"
#include "book/chm/chm_keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetta {
namespace {

uint16_t u16At(const std::string& bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t u32At(const std::string& bytes, std::size_t at) {
    return u16At(bytes, at) | static_cast<uint32_t>(u16At(bytes, at + 2)) << 16;
}

std::string utf8Of(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | unit >> 6));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | unit >> 12));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

// "level text@start -> topics" or "-> see other", one line per keyword.
std::string describe(const std::vector<ChmKeyword>& keywords) {
    std::string out;
    for (const ChmKeyword& keyword : keywords) {
        out += std::to_string(keyword.level) + " " + utf8Of(keyword.text) + "@" +
               std::to_string(keyword.ownTextStart) + " ->";
        for (uint32_t topic : keyword.topics) {
            out += " " + std::to_string(topic);
        }
        if (!keyword.seeAlso.empty()) {
            out += " see " + utf8Of(keyword.seeAlso);
        }
        out += "\n";
    }
    return out;
}

std::optional<uint32_t> topicOf(const std::string& local) {
    if (local.starts_with("t") && local.size() == 2) {
        return static_cast<uint32_t>(local[1] - '0');
    }
    return std::nullopt;
}

TEST(ChmKeywords, SortedMergedAndNestedAsTheBinaryIndexHoldsThem) {
    struct Case {
        const char* label;
        std::vector<ChmSitemapEntry> entries;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"sorted without regard to case, repeated keywords merged, pages once",
         {{0, {"beta"}, {"t1"}, ""},
          {0, {"Alpha"}, {"t2"}, ""},
          {0, {"beta"}, {"t3", "t1"}, ""},
          {0, {"alpha"}, {"t4"}, ""}},
         "0 Alpha@0 -> 2\n0 alpha@0 -> 4\n0 beta@0 -> 1 3\n"},
        {"Cyrillic letters fold too",
         {{0, {"\xD0\xB1"}, {"t1"}, ""}, {0, {"\xD0\x90"}, {"t2"}, ""}},
         "0 \xD0\x90@0 -> 2\n0 \xD0\xB1@0 -> 1\n"},
        {"sub-keywords carry their parents and follow them, sorted",
         {{0, {"Tools"}, {"t1"}, ""},
          {1, {"saw"}, {"t2"}, ""},
          {1, {"Hammer"}, {"t3"}, ""},
          {0, {"Apples"}, {"t4"}, ""}},
         "0 Apples@0 -> 4\n0 Tools@0 -> 1\n1 Tools, Hammer@7 -> 3\n1 Tools, saw@7 -> 2\n"},
        {"see-also, pages without a topic, empty and nameless keywords",
         {{0, {"alias"}, {}, "target"},
          {0, {"gone"}, {"missing.html"}, ""},
          {0, {""}, {"t1"}, ""},
          {0, {"heading"}, {}, ""},
          {1, {"child"}, {"t5"}, ""}},
         "0 alias@0 -> see target\n0 heading@0 ->\n1 heading, child@9 -> 5\n"},
        {"a level jump hangs below the keyword before",
         {{0, {"a"}, {"t1"}, ""}, {3, {"b"}, {"t2"}, ""}},
         "0 a@0 -> 1\n1 a, b@3 -> 2\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(describe(CollectChmKeywords(item.entries, topicOf)), item.expected) << item.label;
    }
}

// The keywords of a BTree walked as a viewer walks its listing blocks:
// from the block after the header, block by block, until the one whose
// next block is -1.
std::string walkBtree(const std::string& btree) {
    std::string out;
    std::size_t block = CHM_BTREE_HEADER_SIZE;
    for (;;) {
        const uint16_t free = u16At(btree, block);
        const uint16_t count = u16At(btree, block + 2);
        const uint32_t next = u32At(btree, block + 8);
        std::size_t at = block + 12;
        for (uint16_t i = 0; i < count; ++i) {
            std::u16string text;
            for (; u16At(btree, at) != 0; at += 2) {
                text.push_back(static_cast<char16_t>(u16At(btree, at)));
            }
            at += 2;
            const uint16_t seeAlso = u16At(btree, at);
            const uint16_t level = u16At(btree, at + 2);
            const uint32_t start = u32At(btree, at + 4);
            const uint32_t pages = u32At(btree, at + 12);
            at += 16;
            out += std::to_string(level) + " " + utf8Of(text) + "@" + std::to_string(start) + " ->";
            if (seeAlso == 2) {
                std::u16string target;
                for (; u16At(btree, at) != 0; at += 2) {
                    target.push_back(static_cast<char16_t>(u16At(btree, at)));
                }
                at += 2;
                out += " see " + utf8Of(target);
            } else {
                for (uint32_t k = 0; k < pages; ++k, at += 4) {
                    out += " " + std::to_string(u32At(btree, at));
                }
            }
            out += "\n";
            at += 8;
        }
        EXPECT_EQ(block + CHM_BTREE_BLOCK_SIZE - free, at) << "free space matches the entries";
        if (next == 0xFFFFFFFF) {
            return out;
        }
        block = CHM_BTREE_HEADER_SIZE + next * CHM_BTREE_BLOCK_SIZE;
        if (block >= btree.size()) {
            ADD_FAILURE() << "next block outside the file";
            return out;
        }
    }
}

TEST(ChmKeywordBtree, ListingBlocksHoldEveryKeywordInOrder) {
    std::vector<ChmKeyword> keywords;
    for (uint32_t i = 0; i < 300; ++i) {
        ChmKeyword keyword;
        keyword.text = Utf16Of("keyword " + std::to_string(1000 + i) + " \xD0\xAF");
        keyword.topics = {i, i + 1};
        keywords.push_back(keyword);
    }
    keywords.push_back({u"Parent, child", 8, 1, {7}, u""});
    keywords.push_back({u"see", 0, 0, {}, u"keyword 1000"});
    ChmKeyword crowded{u"many pages", 0, 0, {}, u""};
    for (uint32_t i = 0; i < 1000; ++i) {
        crowded.topics.push_back(i);
    }
    keywords.push_back(crowded);

    const ChmKeywordFiles files = MakeChmKeywordFiles(keywords, 1251, 0x419);
    ASSERT_EQ((files.btree.size() - CHM_BTREE_HEADER_SIZE) % CHM_BTREE_BLOCK_SIZE, 0u);
    const uint32_t blocks =
        static_cast<uint32_t>((files.btree.size() - CHM_BTREE_HEADER_SIZE) / CHM_BTREE_BLOCK_SIZE);
    ASSERT_GT(blocks, 2u);
    EXPECT_EQ(u16At(files.btree, 0), 0x293Bu);
    EXPECT_EQ(files.btree.substr(6, 4), std::string("X44\0", 4));
    EXPECT_EQ(u32At(files.btree, 0x1A), blocks - 1);
    EXPECT_EQ(u32At(files.btree, 0x26), blocks);
    EXPECT_EQ(u32At(files.btree, 0x2C), keywords.size());
    EXPECT_EQ(u32At(files.btree, 0x30), 1251u);
    EXPECT_EQ(u32At(files.btree, 0x34), 0x419u);

    // What fits of the crowded keyword's pages fills its block.
    std::vector<ChmKeyword> expected = keywords;
    const std::size_t fitting = (CHM_BTREE_BLOCK_SIZE - 12 - (10 + 1) * 2 - 16 - 8) / 4;
    expected.back().topics.resize(fitting);
    EXPECT_EQ(walkBtree(files.btree), describe(expected));

    // Map: a block count, then per block the keywords before it and its number.
    ASSERT_EQ(files.map.size(), 2 + 6u * blocks);
    EXPECT_EQ(u16At(files.map, 0), blocks);
    uint32_t before = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        EXPECT_EQ(u32At(files.map, 2 + 6 * i), before);
        EXPECT_EQ(u16At(files.map, 2 + 6 * i + 4), i);
        before += u16At(files.btree, CHM_BTREE_HEADER_SIZE + i * CHM_BTREE_BLOCK_SIZE + 2);
    }
    EXPECT_EQ(before, keywords.size());
    EXPECT_EQ(files.property, std::string("\x02\0\0\0", 4) + std::string(28, '\0'));
}

TEST(ChmIndexHeader, SignatureTimeAndTopicCount) {
    const std::string header = ChmIndexHeader(1700000000, 42);
    ASSERT_EQ(header.size(), CHM_INDEX_HEADER_SIZE);
    EXPECT_EQ(header.substr(0, 4), "T#SM");
    EXPECT_EQ(u32At(header, 4), 1700000000u);
    EXPECT_EQ(u32At(header, 8), 1u);
    EXPECT_EQ(u32At(header, 12), 42u);
}

} // namespace
} // namespace lumetta

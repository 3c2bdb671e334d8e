#include "book/chm/chm_contents_index.h"
#include "book/chm/chm_sitemap_entries.h"
#include "book/chm/chm_topic_tables.h"
#include "book/chm/chm_topics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetta {
namespace {

uint32_t u32At(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

struct EntryCase {
    const char* label;
    std::string text;
    int32_t codePage;
    std::vector<ChmSitemapEntry> expected;
};

std::string describe(const std::vector<ChmSitemapEntry>& entries) {
    std::string out;
    for (const ChmSitemapEntry& entry : entries) {
        out += std::to_string(entry.level) + " names[";
        for (const std::string& name : entry.names) {
            out += name + "|";
        }
        out += "] locals[";
        for (const std::string& local : entry.locals) {
            out += local + "|";
        }
        out += "] see[" + entry.seeAlso + "]\n";
    }
    return out;
}

TEST(ChmSitemapEntries, ReadsLevelsNamesLocalsAndSeeAlso) {
    const std::vector<EntryCase> cases = {
        {"nested lists give levels",
         "<UL><LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
         "<param name=\"Local\" value=\"a.html\"></OBJECT><UL><LI><OBJECT "
         "type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></OBJECT></UL>"
         "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"C\"></OBJECT></UL>",
         1252,
         {{0, {"A"}, {"a.html"}, ""}, {1, {"B"}, {}, ""}, {0, {"C"}, {}, ""}}},
        {"references decoded, any quoting and letter case",
         "<ul><li><object type='text/sitemap'><PARAM NAME=Name VALUE=\"Fish &amp; Chips "
         "&#8212; x\"><param name=local value=x.html></object></ul>",
         1252,
         {{0, {"Fish & Chips \xE2\x80\x94 x"}, {"x.html"}, ""}}},
        {"index entry with several pages and a see-also",
         "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"key\">"
         "<param name=\"Name\" value=\"first\"><param name=\"Local\" value=\"1.html\">"
         "<param name=\"Name\" value=\"second\"><param name=\"Local\" value=\"2.html#p\">"
         "</OBJECT><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"alias\">"
         "<param name=\"See Also\" value=\"key\"></OBJECT></UL>",
         1252,
         {{0, {"key", "first", "second"}, {"1.html", "2.html#p"}, ""}, {0, {"alias"}, {}, "key"}}},
        {"properties objects and comments are no entries",
         "<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"no\"></OBJECT>"
         "<!-- <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"no\"> -->"
         "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"  yes  \">"
         "</OBJECT></UL>",
         1252,
         {{0, {"yes"}, {}, ""}}},
        {"Cyrillic names in code page 1251 come out as UTF-8",
         "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"\xC3\xEB\xE0\xE2"
         "\xE0\"></OBJECT></UL>",
         1251,
         {{0, {"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0"}, {}, ""}}},
        {"Japanese names in code page 932 come out as UTF-8",
         "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
         "value=\"\x93\xFA\x96\x7B\x8C\xEA\"></OBJECT></UL>",
         932,
         {{0, {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}, {}, ""}}},
        {"a tag cut off at the end gives what came before",
         "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
         "<param name=\"Local\" value=\"a.h",
         1252,
         {{0, {"A"}, {}, ""}}},
    };
    for (const EntryCase& item : cases) {
        EXPECT_EQ(describe(ReadSitemapEntries(item.text, item.codePage)), describe(item.expected))
            << item.label;
    }
}

TEST(ChmTopics, ContentsThenIndexThenOtherPagesEachFileOnce) {
    ChmTopicSources sources;
    sources.contents = {{0, {"Home"}, {"index.html"}, ""},
                        {1, {"Chapter"}, {"docs/a.html#part"}, ""},
                        {1, {"Again"}, {"docs/a.html"}, ""},
                        {1, {"Gone"}, {"missing.html"}, ""},
                        {0, {""}, {"docs/untitled.html"}, ""}};
    sources.index = {{0, {"key", "t1", "t2"}, {"docs/b.html", "index.html"}, ""}};
    sources.bookFiles = {"logo.gif",    "docs/c.html", "index.html",
                         "docs/a.html", "docs/b.html", "docs/untitled.html"};
    sources.fileOfLocal = [&](const std::string& local) -> std::optional<std::string> {
        const std::string file = local.substr(0, local.find('#'));
        for (const std::string& known : sources.bookFiles) {
            if (known == file) {
                return file;
            }
        }
        return std::nullopt;
    };
    sources.isPage = [](const std::string& file) { return file.ends_with(".html"); };
    sources.pageTitle = [](const std::string& file) -> std::optional<std::string> {
        if (file == "docs/b.html") {
            return "Page B";
        }
        return std::nullopt;
    };
    const ChmTopicList list = CollectChmTopics(sources);
    std::string got;
    for (const ChmTopic& topic : list.topics()) {
        got += std::to_string(topic.number) + " " + topic.path + " '" + topic.title + "' " +
               (topic.inContents ? "contents" : "-") + "\n";
    }
    EXPECT_EQ(got, "0 index.html 'Home' contents\n"
                   "1 docs/a.html 'Chapter' contents\n"
                   "2 docs/untitled.html 'untitled.html' contents\n"
                   "3 docs/b.html 'Page B' -\n"
                   "4 docs/c.html 'c.html' -\n");
    EXPECT_EQ(list.find("docs/b.html"), std::optional<uint32_t>(3));
    EXPECT_FALSE(list.find("logo.gif"));
}

// Follows topic `number` through the three tables as a viewer does.
struct ReadTopic {
    std::string path;
    std::string title;
    uint16_t flags = 0;
};

ReadTopic followTopic(const ChmTopicTables& tables, const std::string& strings, uint32_t number) {
    ReadTopic read;
    const std::size_t entry = number * CHM_TOPIC_ENTRY_SIZE;
    const uint32_t title = u32At(tables.topics, entry + 4);
    if (title != 0xFFFFFFFF) {
        read.title = std::string(strings.c_str() + title);
    }
    const uint32_t url = u32At(tables.topics, entry + 8);
    EXPECT_EQ(u32At(tables.urltbl, url + 4), number);
    const uint32_t urlstr = u32At(tables.urltbl, url + 8);
    read.path = std::string(tables.urlstr.c_str() + urlstr + 8);
    read.flags = static_cast<uint16_t>(static_cast<unsigned char>(tables.topics[entry + 12]) |
                                       static_cast<unsigned char>(tables.topics[entry + 13]) << 8);
    return read;
}

TEST(ChmTopicTables, EveryTopicLeadsToItsPathAndTitleAcrossBlocks) {
    // More topics than one #URLTBL block holds, and paths long enough that
    // #URLSTR entries meet block ends.
    std::vector<ChmTopic> topics;
    for (uint32_t i = 0; i < 700; ++i) {
        topics.push_back({i, "folder/" + std::string(i % 97, 'p') + std::to_string(i) + ".html",
                          i == 5 ? "Caf\xC3\xA9" : "Topic " + std::to_string(i), i % 3 == 0});
    }
    ChmStringTable strings;
    const ChmTopicTables tables = MakeChmTopicTables(topics, strings, 1252);
    ASSERT_EQ(tables.topics.size(), topics.size() * CHM_TOPIC_ENTRY_SIZE);
    // Two full blocks of 341 and the rest.
    EXPECT_EQ(tables.urltbl.size(), 2 * CHM_URLTBL_BLOCK + (700 - 682) * CHM_URLTBL_ENTRY_SIZE);
    EXPECT_EQ(u32At(tables.urltbl, CHM_URLTBL_BLOCK + 4), 341u);
    EXPECT_EQ(u32At(tables.urltbl, CHM_URLTBL_BLOCK - 4), 0u);
    EXPECT_EQ(tables.urlstr.front(), '\0');
    for (const ChmTopic& topic : topics) {
        const ReadTopic read = followTopic(tables, strings.bytes(), topic.number);
        EXPECT_EQ(read.path, topic.path);
        EXPECT_EQ(read.title, topic.number == 5 ? std::string("Caf\xE9") : topic.title);
        EXPECT_EQ(read.flags, topic.inContents ? 6 : 2);
        const uint32_t urlstr = u32At(tables.urltbl, ChmUrltblOffset(topic.number) + 8);
        EXPECT_EQ(urlstr / CHM_URLSTR_BLOCK, (urlstr + 8 + topic.path.size()) / CHM_URLSTR_BLOCK)
            << "an entry stays in one block: " << topic.number;
    }
}

// The binary contents walked as a viewer walks it: from the header's first
// entry along next-sibling offsets, into a book's first child. One line per
// entry: indentation by depth, then "topic N" or the name from the strings.
std::string walkContents(const std::string& index, const std::string& strings, uint32_t offset,
                         uint32_t parent, int depth) {
    std::string out;
    for (int guard = 0; offset != 0 && guard < 1000; ++guard) {
        const uint32_t flags = u32At(index, offset + 4);
        const uint32_t value = u32At(index, offset + 8);
        EXPECT_EQ(u32At(index, offset + 12), parent);
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
        out += (flags & CHM_CONTENTS_TOPIC) != 0 ? "topic " + std::to_string(value)
                                                 : std::string(strings.c_str() + value);
        out += (flags & CHM_CONTENTS_BOOK) != 0 ? " [book]\n" : "\n";
        if ((flags & CHM_CONTENTS_BOOK) != 0) {
            out += walkContents(index, strings, u32At(index, offset + 20), offset, depth + 1);
        }
        offset = u32At(index, offset + 16);
    }
    return out;
}

TEST(ChmContentsIndex, ViewersWalkTheContentsTree) {
    const std::vector<ChmSitemapEntry> contents = {
        {0, {"Folder & more"}, {}, ""},      {1, {"First"}, {"a.html"}, ""},
        {1, {"Chapter"}, {"b.html"}, ""},    {2, {"Deep, three levels down"}, {"c.html"}, ""},
        {1, {"Gone"}, {"missing.html"}, ""}, {0, {"\xD0\xAF"}, {"a.html"}, ""},
        {0, {"Empty folder"}, {}, ""},
    };
    auto topicOf = [](const std::string& local) -> std::optional<uint32_t> {
        if (local == "a.html") {
            return 0;
        }
        if (local == "b.html") {
            return 1;
        }
        if (local == "c.html") {
            return 2;
        }
        return std::nullopt;
    };
    ChmStringTable strings;
    const ChmContentsIndex index = MakeChmContentsIndex(contents, 4, topicOf, strings, 1251);
    ASSERT_GE(index.bytes.size(), CHM_CONTENTS_INDEX_HEADER_SIZE);
    EXPECT_EQ(walkContents(index.bytes, strings.bytes(), u32At(index.bytes, 0), 0, 0),
              "Folder & more [book]\n"
              "  topic 0\n"
              "  topic 1 [book]\n"
              "    topic 2\n"
              "  Gone [book]\n"
              "topic 0\n"
              "Empty folder [book]\n");
    // Each topic points to the first entry that opens it; topic 3 to none.
    ASSERT_EQ(index.topicEntries.size(), 4u);
    EXPECT_EQ(u32At(index.bytes, index.topicEntries[0] + 8), 0u);
    EXPECT_EQ(u32At(index.bytes, index.topicEntries[0] + 12), CHM_CONTENTS_INDEX_HEADER_SIZE)
        << "the first entry for topic 0 is the one inside the folder";
    EXPECT_EQ(u32At(index.bytes, index.topicEntries[2] + 8), 2u);
    EXPECT_EQ(index.topicEntries[3], 0u);
}

} // namespace
} // namespace lumetta

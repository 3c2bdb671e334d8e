// The full-text index and its words, checked by searching books with
// pychm's search (python3-chm), which walks the index the way the viewers
// on Linux do.
#include "book/chm/chm_full_text_index.h"
#include "book/chm/chm_word_splitter.h"

#include "book/chm/chm_search_support.h"
#include "book/chm/chm_test_support.h"
#include "book/chm/itsf_bytes.h"
#include "book/chm/itsf_writer.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetta {
namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    ChmWordSplitter splitter;
    EXPECT_TRUE(splitter.valid());
    std::vector<std::string> words;
    uint32_t expected = 0;
    const uint32_t used = splitter.split(text, [&](const std::string& word, uint32_t position) {
        EXPECT_EQ(position, expected++) << word;
        words.push_back(word);
    });
    EXPECT_EQ(used, words.size());
    return words;
}

TEST(ChmWordSplitter, SplitsOnWordBoundariesAndLowerCases) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Hello, World!", {"hello", "world"}},
        {"ÉCOLE Straße  naïve", {"école", "straße", "naïve"}},
        {"Ключ — ΔΈΛΤΑ", {"ключ", "δέλτα"}},
        {"don't foo_bar 3.14 e-mail", {"don't", "foo_bar", "3.14", "e", "mail"}},
        {"日本語の検索", {"日本語", "日", "本", "語", "の", "検索", "検", "索"}},
        {"한국어 검색", {"한국어", "검색"}},
        {"ab\xff"
         "cd \xc3",
         {"ab", "cd"}},
        {"  ...  ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wordsOf(c.text), c.words) << c.text;
    }
}

struct FixtureTopic {
    std::string file;
    std::string title;
    std::string text;
};

// A book with the index of `topics` and the topic tables a search resolves
// its hits through: #TOPICS (16 bytes per topic: the title's offset in
// #STRINGS at 4, the topic's #URLTBL entry at 8), #URLTBL (12 bytes per
// topic: the file name's entry in #URLSTR at 8) and #URLSTR (the file
// name 8 bytes into its entry).
std::string writeBook(const std::filesystem::path& folder, uint32_t languageId,
                      const std::vector<FixtureTopic>& topics,
                      ChmFullTextFigures* figures = nullptr) {
    ChmFullTextIndex index(languageId);
    std::string topicTable;
    std::string strings(1, '\0');
    std::string urlTable;
    std::string urlStrings(1, '\0');
    for (uint32_t number = 0; number < topics.size(); ++number) {
        const FixtureTopic& topic = topics[number];
        EXPECT_TRUE(index.addTopic(number, topic.title, topic.text));
        appendU32(topicTable, 0);
        appendU32(topicTable, static_cast<uint32_t>(strings.size()));
        appendU32(topicTable, static_cast<uint32_t>(urlTable.size()));
        appendU32(topicTable, 0);
        strings += topic.title + '\0';
        appendU32(urlTable, 0);
        appendU32(urlTable, number);
        appendU32(urlTable, static_cast<uint32_t>(urlStrings.size()));
        appendU32(urlStrings, 0);
        appendU32(urlStrings, 0);
        urlStrings += topic.file + '\0';
    }
    const std::optional<std::string> fullText = index.build(figures);
    EXPECT_TRUE(fullText.has_value());
    ItsfSettings settings;
    settings.languageId = languageId;
    ItsfWriter writer(settings);
    writer.addCompressed("/$FIftiMain", fullText.value_or(""));
    writer.addCompressed("/#TOPICS", topicTable);
    writer.addCompressed("/#STRINGS", strings);
    writer.addCompressed("/#URLTBL", urlTable);
    writer.addCompressed("/#URLSTR", urlStrings);
    const std::string path = (folder / "search.chm").string();
    EXPECT_TRUE(writer.write(path));
    return path;
}

TEST(ChmFullTextIndex, PychmFindsLatinCyrillicAndJapaneseWordsInBooksOfEachCodePage) {
    const std::vector<FixtureTopic> topics = {
        {"latin.html", "Café Guide", "The café serves naïve drinkers a common coffee."},
        {"russian.html", "Ключи", "Ключ от замка лежит на столе, common."},
        {"japanese.html", "検索の手引き", "日本語の全文検索を試します。"},
    };
    const std::vector<testing::SearchQuery> queries = {
        {"café", true, false, "latin.html"},
        {"naïve", true, false, "latin.html"},
        {"ключ", true, false, "russian.html"},
        {"замка", true, false, "russian.html"},
        {"検索", true, false, "japanese.html"},
        {"日本語", true, false, "japanese.html"},
        {"検", true, false, "japanese.html"},
        {"common", true, false, "latin.html,russian.html"},
        {"zebra", true, false, ""},
        {"ключи", true, true, "russian.html"},
        {"guide", true, true, "latin.html"},
        {"guide", true, false, "latin.html"},
        {"замка", true, true, ""},
        {"caf", false, false, "latin.html"},
        {"клю", false, false, "russian.html"},
        {"caf", true, false, ""},
    };
    struct Book {
        uint32_t languageId;
        const char* codec;
    };
    for (const Book& book : {Book{0x409, "cp1252"}, Book{0x419, "cp1251"}, Book{0x411, "cp932"}}) {
        testing::TestTempFolder folder;
        const std::string path = writeBook(folder.path(), book.languageId, topics);
        testing::expectFound(path, book.codec, queries);
    }
}

// Filler words "w000000" to "w<count-1>", in one topic's text.
std::string fillerText(std::size_t count, std::size_t step = 1) {
    std::string text;
    char word[32];
    for (std::size_t i = 0; i < count; i += step) {
        std::snprintf(word, sizeof word, "w%06zu ", i);
        text += word;
    }
    return text;
}

TEST(ChmFullTextIndex, PychmFindsWordsInEveryLeafOfALargeIndex) {
    struct Case {
        std::size_t words;
        bool grownNodes; // more leaves than one 4096-byte index node holds
    };
    for (const Case c : {Case{3000, false}, Case{150000, true}}) {
        const std::vector<FixtureTopic> topics = {
            {"all.html", "All", fillerText(c.words)},
            {"even.html", "Even", fillerText(c.words, 2)},
            {"last.html", "Last", "zulu"},
        };
        testing::TestTempFolder folder;
        ChmFullTextFigures figures;
        const std::string path = writeBook(folder.path(), 0x409, topics, &figures);
        EXPECT_GT(figures.leaves, 1u) << c.words;
        EXPECT_EQ(figures.nodeBytes > MIN_NODE_BYTES, c.grownNodes) << c.words;

        std::vector<testing::SearchQuery> queries;
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, c.words / 3, c.words / 2 + 1,
                              c.words - 2, c.words - 1}) {
            char word[32];
            std::snprintf(word, sizeof word, "w%06zu", i);
            queries.push_back({word, true, false, i % 2 == 0 ? "all.html,even.html" : "all.html"});
        }
        queries.push_back({"zulu", true, false, "last.html"});
        queries.push_back({"w999999", true, false, ""});
        queries.push_back({"zz", true, false, ""});
        queries.push_back({"a", true, false, ""});
        testing::expectFound(path, "cp1252", queries);
    }
}

TEST(ChmFullTextIndex, TopicsOutOfOrderAreLeftOut) {
    ChmFullTextIndex index(0x409);
    EXPECT_TRUE(index.addTopic(3, "Three", "three"));
    EXPECT_FALSE(index.addTopic(3, "Again", "again"));
    EXPECT_FALSE(index.addTopic(1, "One", "one"));
    EXPECT_TRUE(index.addTopic(4, "Four", "four"));
    ChmFullTextFigures figures;
    ASSERT_TRUE(index.build(&figures).has_value());
    EXPECT_EQ(figures.words, 2u) << "three, four";
}

} // namespace
} // namespace lumetta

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

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumetta {
namespace {

// Splits the text and also checks the numbering: positions must run 0, 1, 2 without gaps, and the
// returned number must equal the count of words. Callers use the size of the result as the number
// of positions a text takes up.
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
    // An apostrophe, an underscore and a decimal point stay inside a word, while a hyphen parts
    // it. A Japanese word of several ideographs is followed by each of them as a word of its own,
    // with its own position; the single kana comes once, and Korean words stay whole. Invalid
    // UTF-8 bytes part words and are dropped.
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
    // Starts with a NUL so that no title has offset 0; `urlStrings` does the same for its entries.
    std::string strings(1, '\0');
    std::string urlTable;
    std::string urlStrings(1, '\0');
    for (uint32_t number = 0; number < topics.size(); ++number) {
        const FixtureTopic& topic = topics[number];
        // The topic's number is also its row in the two tables, so the rows must be added in the
        // same order as the topics.
        EXPECT_TRUE(index.addTopic(number, topic.title, topic.text));
        appendU32(topicTable, 0);
        // The offset is taken before the title is appended, so it points at the title's first
        // byte. A first title "Café Guide" starts at 1 and takes 11 bytes and a NUL, which puts
        // the second title at 13.
        appendU32(topicTable, static_cast<uint32_t>(strings.size()));
        appendU32(topicTable, static_cast<uint32_t>(urlTable.size()));
        appendU32(topicTable, 0);
        // The NUL is added as a character; added as the literal "\0" it would be an empty string
        // and the titles would run together.
        strings += topic.title + '\0';
        appendU32(urlTable, 0);
        appendU32(urlTable, number);
        appendU32(urlTable, static_cast<uint32_t>(urlStrings.size()));
        // Two zero words fill the eight bytes before the name. With "latin.html" the first entry
        // runs from 1 to 19, so the second starts at 20.
        appendU32(urlStrings, 0);
        appendU32(urlStrings, 0);
        urlStrings += topic.file + '\0';
    }
    const std::optional<std::string> fullText = index.build(figures);
    // The function has a path to return, so it goes on after a failure, with an empty index in
    // place of the missing one.
    EXPECT_TRUE(fullText.has_value());
    ItsfSettings settings;
    settings.languageId = languageId;
    ItsfWriter writer(settings);
    writer.addCompressed("/$FIftiMain", fullText.value_or(""));
    writer.addCompressed("/#TOPICS", topicTable);
    writer.addCompressed("/#STRINGS", strings);
    writer.addCompressed("/#URLTBL", urlTable);
    writer.addCompressed("/#URLSTR", urlStrings);
    // The name is fixed, so a second book in the same folder would replace the first; the tests
    // here use a new folder for each book.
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
    // As the expected files show, the first flag asks for whole words: "caf" finds the page with
    // "café" only when it is off. The second limits the search to titles: "замка" stands in a text
    // but in no title and then finds nothing. Without it, title words such as "guide" are found
    // too.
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
    // The same topics go into an English, a Russian and a Japanese book, so in each of them some
    // words lie outside the book's code page and must be found all the same.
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
        // Six digits with leading zeros make the order of the words that of their numbers, so a
        // test can aim at the start, the middle or the end of the index.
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
    // The small index must stay at the smallest node size and the large one must go past it, so
    // both layouts are searched.
    for (const Case c : {Case{3000, false}, Case{150000, true}}) {
        const std::vector<FixtureTopic> topics = {
            {"all.html", "All", fillerText(c.words)},
            {"even.html", "Even", fillerText(c.words, 2)},
            {"last.html", "Last", "zulu"},
        };
        testing::TestTempFolder folder;
        ChmFullTextFigures figures;
        const std::string path = writeBook(folder.path(), 0x409, topics, &figures);
        // With more than one leaf a search has to go through an index node to reach its word.
        EXPECT_GT(figures.leaves, 1u) << c.words;
        EXPECT_EQ(figures.nodeBytes > MIN_NODE_BYTES, c.grownNodes) << c.words;

        std::vector<testing::SearchQuery> queries;
        // For 3000 words these are 0, 1, 1000, 1501, 2998 and 2999: both ends and places between,
        // even and odd. An even number is in both filler topics, an odd one just in all.html.
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, c.words / 3, c.words / 2 + 1,
                              c.words - 2, c.words - 1}) {
            char word[32];
            std::snprintf(word, sizeof word, "w%06zu", i);
            queries.push_back({word, true, false, i % 2 == 0 ? "all.html,even.html" : "all.html"});
        }
        // "zulu" sorts after the filler words and is the last entry of the index. Of the words
        // that must not be found, "w999999" falls between the last filler word and "zulu", "zz"
        // after the end and "a" before the first entry.
        queries.push_back({"zulu", true, false, "last.html"});
        queries.push_back({"w999999", true, false, ""});
        queries.push_back({"zz", true, false, ""});
        queries.push_back({"a", true, false, ""});
        testing::expectFound(path, "cp1252", queries);
    }
}

// The word-location lists of an index, read back from its bytes as the
// layout in chm_full_text_index.h describes them: for each stored word and
// context, the topics in order with the positions of the word in each.
struct TopicPositions {
    uint32_t topic;
    std::vector<uint32_t> positions;
    bool operator==(const TopicPositions&) const = default;
};
using DecodedIndex = std::map<std::pair<std::string, uint8_t>, std::vector<TopicPositions>>;

// Reads an index independently of the code that writes it. The header comes first, as it gives the
// node size and the three code roots; then the chain of leaves is followed, and each entry leads
// to its location list. The result is keyed by stored word and context, where 0 covers title and
// text and 1 the title alone. The reader keeps a reference, so the bytes must outlive it.
class IndexReader {
public:
    explicit IndexReader(const std::string& bytes) : bytes_(bytes) {}

    // False, with a failed expectation, when the bytes do not hold up.
    bool decode(DecodedIndex& out) {
        if (!has(0, 0x400)) {
            return false;
        }
        const uint32_t root = u32(0x14);
        const uint16_t depth = u16(0x18);
        // Three pairs of scale and root, for the topic, the count and the position codes in this
        // order. `code` can only read scale 2, so another scale fails here.
        for (int kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(byte(0x1E + 2 * kind), 2) << "scale of code " << kind;
            roots_[kind] = byte(0x1F + 2 * kind);
        }
        const uint32_t nodeBytes = u32(0x2E);
        uint32_t leaf = root;
        if (depth == 2) { // the index node's first entry names the first leaf
            // The entry holds a length byte, a shared byte, length less one bytes of word and then
            // the leaf's offset. With a length of 6 the offset stands nine bytes after the start
            // of the node. At depth 1 the root is the leaf itself.
            const uint8_t length = byte(root + 2);
            leaf = u32(root + 2 + 2 + length - 1);
        }
        EXPECT_TRUE(depth == 1 || depth == 2) << depth;
        // Each leaf starts with the offset of the next one, and 0 ends the chain. Counting the
        // leaves against the number of nodes the file has room for stops a chain that runs in a
        // circle.
        for (std::size_t leaves = 0; leaf != 0; ++leaves) {
            if (leaves > bytes_.size() / nodeBytes || !has(leaf, nodeBytes)) {
                ADD_FAILURE() << "leaf chain leaves the file at " << leaf;
                return false;
            }
            std::size_t at = leaf + 8;
            // Entries start after eight header bytes and end where the free space begins, whose
            // size is stored at offset 6.
            const std::size_t end = leaf + nodeBytes - u16(leaf + 6);
            // Empty again for each leaf, so the first entry of a leaf may not share bytes with the
            // word before it.
            std::string word;
            while (at < end) {
                const uint8_t length = byte(at);
                const uint8_t shared = byte(at + 1);
                if (length == 0 || shared > word.size()) {
                    ADD_FAILURE() << "bad entry at " << at;
                    return false;
                }
                // The length counts the new bytes plus one, which is why 0 is refused. After
                // "w000000" the word "w000001" can be stored as length 2, shared 6 and the one
                // byte "1".
                word = word.substr(0, shared) + bytes_.substr(at + 2, length - 1u);
                at += 2 + length - 1u;
                const uint8_t context = byte(at++);
                const uint64_t topics = encint(at);
                const uint32_t listAt = u32(at);
                // Passes the four bytes of the offset just read and two more bytes that are not
                // looked at.
                at += 6;
                const uint64_t listBytes = encint(at);
                std::vector<TopicPositions> list;
                if (!readList(listAt, listBytes, topics, list)) {
                    ADD_FAILURE() << "list of " << word << " does not decode";
                    return false;
                }
                out[{word, context}] = std::move(list);
            }
            leaf = u32(leaf);
        }
        return true;
    }

private:
    bool has(std::size_t at, std::size_t count) const {
        // Written as a subtraction so that a huge count cannot overflow the sum and seem to fit.
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    // Bytes past the end read as 0. That also ends the loops in `encint` and `code`, which run on
    // only while they see set bits.
    uint8_t byte(std::size_t at) const { return has(at, 1) ? static_cast<uint8_t>(bytes_[at]) : 0; }
    uint16_t u16(std::size_t at) const { return byte(at) | byte(at + 1) << 8; }
    uint32_t u32(std::size_t at) const {
        return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
    // Seven bits per byte, the low ones first, with the high bit set when more follow: AC 02 gives
    // 44 + 2 * 128 = 300. `at` is left behind the number, and at most ten bytes are read.
    uint64_t encint(std::size_t& at) const {
        uint64_t value = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte(at++);
            value |= uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80) == 0) {
                break;
            }
        }
        return value;
    }
    // One scale-2 code from the bit `bit` on (0 is the high bit of the
    // byte at `start`).
    uint64_t code(std::size_t start, std::size_t& bit, unsigned root) const {
        auto next = [&] { return (byte(start + bit / 8) >> (7 - bit % 8)) & 1u; };
        unsigned ones = 0;
        // The run of ones gives the size class, and the zero after it is skipped. With root 2 the
        // bits 0 11 give 3. The bits 10 01 give 5: one leading one means two more bits behind an
        // implied 1, so 101.
        while (next() == 1) {
            ++bit;
            ++ones;
        }
        ++bit;
        const unsigned width = ones == 0 ? root : root + ones - 1;
        uint64_t value = ones == 0 ? 0 : 1;
        for (unsigned k = 0; k < width; ++k, ++bit) {
            value = value << 1 | next();
        }
        return value;
    }
    bool readList(std::size_t start, uint64_t listBytes, uint64_t topics,
                  std::vector<TopicPositions>& list) const {
        // Checked first, so that the bit limits below can rely on the list lying inside the file.
        if (!has(start, listBytes)) {
            return false;
        }
        std::size_t bit = 0;
        uint32_t topic = 0;
        for (uint64_t i = 0; i < topics; ++i) {
            // Rounds up to a whole byte: bit 13 becomes 16, and bit 16 stays.
            bit = (bit + 7) / 8 * 8; // each topic starts on a byte
            // Topics and positions are stored as distances from the one before. Topic 2 with the
            // positions 0, 2, 4 and 6 is coded as 2, then the count 4, then 0, 2, 2, 2. Positions
            // start again from 0 in each topic, while the topic number runs on.
            topic += static_cast<uint32_t>(code(start, bit, roots_[0]));
            const uint64_t count = code(start, bit, roots_[1]);
            TopicPositions one{topic, {}};
            uint32_t position = 0;
            // The second condition ends the loop when a wrong count would run past the list.
            for (uint64_t k = 0; k < count && bit <= listBytes * 8; ++k) {
                position += static_cast<uint32_t>(code(start, bit, roots_[2]));
                one.positions.push_back(position);
            }
            list.push_back(std::move(one));
            if (bit > listBytes * 8) {
                return false;
            }
        }
        // The codes must use up the list exactly, so a length that is too large fails as well.
        return (bit + 7) / 8 == listBytes;
    }

    const std::string& bytes_;
    unsigned roots_[3] = {};
};

// Every occurrence of a word has its location code: the positions count
// the title's words first, then the text's, and a title word is listed
// again in the title context. The roots differ with the distances coded.
TEST(ChmFullTextIndex, LocationListsHoldEveryOccurrenceInOrder) {
    struct Topic {
        uint32_t number;
        std::string title;
        std::string text;
    };
    // The gaps between the topic numbers show up as distances of 3 and 4. The 300 filler words put
    // the two ends of the second text far apart, and the last topic has no title.
    const std::vector<Topic> topics = {
        {2, "Alpha beta", "alpha gamma alpha delta alpha"},
        {5, "Gamma", "gamma " + fillerText(300) + "gamma"},
        {9, "", "ключ замок ключ 日本語"},
    };
    const uint32_t languages[] = {0x409, 0x419};
    for (const uint32_t language : languages) {
        ChmFullTextIndex index(language);
        std::size_t occurrences = 0;
        for (const Topic& topic : topics) {
            ASSERT_TRUE(index.addTopic(topic.number, topic.title, topic.text));
            // Title words count twice, once in context 0 and once in the title context; words of
            // the text count once.
            occurrences += wordsOf(topic.title).size() * 2 + wordsOf(topic.text).size();
        }
        const std::optional<std::string> bytes = index.build();
        ASSERT_TRUE(bytes.has_value());
        DecodedIndex decoded;
        ASSERT_TRUE(IndexReader(*bytes).decode(decoded));

        // "ключ" in the book's code page: UTF-8 in an English book,
        // windows-1251 in a Russian one.
        const std::string key = language == 0x419 ? "\xEA\xEB\xFE\xF7" : "ключ";
        // In topic 2 the title takes positions 0 and 1, so the text's alpha, gamma, alpha, delta,
        // alpha take 2 to 6. In topic 5 the title is at 0, the first word of the text at 1 and
        // w000000 at 2, which puts w000150 at 152 and the last gamma at 302.
        const DecodedIndex expected = {
            {{"alpha", 0}, {{2, {0, 2, 4, 6}}}}, {{"alpha", 1}, {{2, {0}}}},
            {{"beta", 0}, {{2, {1}}}},           {{"gamma", 0}, {{2, {3}}, {5, {0, 1, 302}}}},
            {{"gamma", 1}, {{5, {0}}}},          {{"w000150", 0}, {{5, {152}}}},
            {{key, 0}, {{9, {0, 2}}}},
        };
        for (const auto& [word, lists] : expected) {
            const auto found = decoded.find(word);
            ASSERT_NE(found, decoded.end()) << word.first << " " << int(word.second);
            EXPECT_EQ(found->second, lists) << word.first << " " << int(word.second);
        }
        // The table above samples a few words; this total covers the whole index and would show a
        // code lost or added elsewhere.
        std::size_t codes = 0;
        for (const auto& [word, lists] : decoded) {
            for (const TopicPositions& one : lists) {
                codes += one.positions.size();
            }
        }
        EXPECT_EQ(codes, occurrences) << "one location code per occurrence";
    }
}

// Two words that store alike are one entry: in a Russian book "й" is
// byte E9 of windows-1251, and "é", which that code page lacks, is stored
// in Latin-1, where it is E9 too. The entry holds the positions of both,
// topic by topic and in order.
TEST(ChmFullTextIndex, WordsThatStoreAlikeShareOneEntry) {
    ChmFullTextIndex index(0x419);
    ASSERT_TRUE(index.addTopic(1, "", "\u00e9 x"));
    // The two letters are at positions 0 and 2, with "y" between them, so their positions must be
    // merged in order and not just put one list after the other.
    ASSERT_TRUE(index.addTopic(2, "", "\u0439 y \u00e9"));
    ASSERT_TRUE(index.addTopic(4, "", "\u0439"));
    const std::optional<std::string> bytes = index.build();
    ASSERT_TRUE(bytes.has_value());
    DecodedIndex decoded;
    ASSERT_TRUE(IndexReader(*bytes).decode(decoded));
    const auto found = decoded.find({"\xE9", 0});
    ASSERT_NE(found, decoded.end());
    const std::vector<TopicPositions> expected = {{1, {0}}, {2, {0, 2}}, {4, {0}}};
    EXPECT_EQ(found->second, expected);
}

TEST(ChmFullTextIndex, TopicsOutOfOrderAreLeftOut) {
    ChmFullTextIndex index(0x409);
    // Numbers must strictly increase: a repeated 3 and an earlier 1 are refused, and 4 still goes
    // in afterwards. A refused topic must leave no words behind, and "three" counts as one word
    // although it stands in title and text.
    EXPECT_TRUE(index.addTopic(3, "Three", "three"));
    EXPECT_FALSE(index.addTopic(3, "Again", "again"));
    EXPECT_FALSE(index.addTopic(1, "One", "one"));
    EXPECT_TRUE(index.addTopic(4, "Four", "four"));
    ChmFullTextFigures figures;
    ASSERT_TRUE(index.build(&figures).has_value());
    EXPECT_EQ(figures.words, 2u) << "three, four";
}

// A book indexed in two halves at once gives the same bytes as one index of
// all its topics; halves that overlap, or of another language, are refused.
TEST(ChmFullTextIndex, HalvesAppendedGiveTheSameIndex) {
    const std::vector<std::pair<std::string, std::string>> topics = {
        {"Start", "the quick brown fox"},
        {"Fox", "brown fox jumps; fox again"},
        {"Dog", "the lazy dog and the fox"},
        {"\u0420\u0443\u0441", "\u043a\u043e\u0442 fox"},
        {"Empty", ""},
        {"End", "quick end"}};
    ChmFullTextIndex whole(0x409);
    for (uint32_t i = 0; i < topics.size(); ++i) {
        ASSERT_TRUE(whole.addTopic(i + 2, topics[i].first, topics[i].second));
    }
    // The topics are numbered 2 to 7. A split at 0 appends to an empty index, and a split at the
    // full size appends an empty one.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{3}, topics.size()}) {
        SCOPED_TRACE(split);
        ChmFullTextIndex first(0x409);
        ChmFullTextIndex second(0x409);
        for (uint32_t i = 0; i < topics.size(); ++i) {
            ChmFullTextIndex& half = i < split ? first : second;
            ASSERT_TRUE(half.addTopic(i + 2, topics[i].first, topics[i].second));
        }
        ASSERT_TRUE(first.append(std::move(second)));
        // `whole` is built again for each split, and `first` takes further topics after its build,
        // so building must leave an index as it was.
        EXPECT_EQ(first.build(), whole.build());
        // Later topics still go after the appended ones.
        EXPECT_FALSE(first.addTopic(7, "Late", "late"));
        // The last appended topic was 7, so 7 is taken and 8 is the first number still free.
        EXPECT_TRUE(first.addTopic(8, "Late", "late"));
    }

    ChmFullTextIndex early(0x409);
    ChmFullTextIndex overlapping(0x409);
    ChmFullTextIndex russian(0x419);
    ASSERT_TRUE(early.addTopic(5, "Five", "five"));
    ASSERT_TRUE(overlapping.addTopic(5, "Again", "again"));
    ASSERT_TRUE(russian.addTopic(9, "Nine", "nine"));
    // Both hold topic 5, and the appended topics must come after those already there.
    EXPECT_FALSE(early.append(std::move(overlapping)));
    // Topic 9 would follow in order, so the language alone is the reason for this refusal.
    EXPECT_FALSE(early.append(std::move(russian)));
    ChmFullTextFigures figures;
    ASSERT_TRUE(early.build(&figures).has_value());
    // The two refused appends must not have left "again" or "nine" in the index.
    EXPECT_EQ(figures.words, 1u) << "only five";
}

} // namespace
} // namespace lumetta

#include "book/text_page_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumetta {
namespace {

TEST(DeclaredCharset, LabelOfTheFirstMetaTagThatDeclaresOne) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(<meta charset="utf-8">)", "utf-8"},
        {R"(<META CHARSET = 'KOI8-R' />)", "KOI8-R"},
        {R"(<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">)",
         "ISO-8859-1"},
        {R"(<meta name="x" content="y"><meta charset=gbk>)", "gbk"},
        {R"(<meta charset=""><meta charset="big5">)", "big5"},
        {R"(<metadata charset="x">)", ""},
        {R"(<p>charset=utf-8</p>)", ""},
        {R"(<meta name="charset" content="x">)", ""},
        {"", ""},
    };
    for (const auto& [page, label] : cases) {
        EXPECT_EQ(DeclaredCharset(page), label) << page;
    }
}

TEST(IsValidUtf8, AcceptsWellFormedSequencesOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"caf\xE9", false},          // a windows-1252 byte
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong, three bytes
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut off
        {"\x80", false},             // continuation byte alone
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    }
}

TEST(DecodePageToUtf8, DeclaredBomOrGuessedCharset) {
    struct Case {
        const char* name;
        std::string page;
        std::string text;
    };
    const Case cases[] = {
        {"declared windows-1251", "<meta charset=windows-1251>\xCF\xF0\xE8",
         "<meta charset=windows-1251>\xD0\x9F\xD1\x80\xD0\xB8"},
        {"declared shift_jis reads as windows-31j", "<meta charset=Shift_JIS>\x93\xFA\x96\x7B",
         "<meta charset=Shift_JIS>\xE6\x97\xA5\xE6\x9C\xAC"},
        {"declared latin-1 reads as windows-1252", "<meta charset=iso-8859-1>\x80",
         "<meta charset=iso-8859-1>\xE2\x82\xAC"},
        {"declared utf-16 on a byte page reads as utf-8", "<meta charset=utf-16>\xC3\xA9",
         "<meta charset=utf-16>\xC3\xA9"},
        {"bad byte of declared utf-8",
         "<meta charset=utf-8>a\xFF"
         "b",
         "<meta charset=utf-8>a\xEF\xBF\xBD"
         "b"},
        {"byte order mark beats the declaration", "\xEF\xBB\xBF<meta charset=koi8-r>\xC3\xA9",
         "<meta charset=koi8-r>\xC3\xA9"},
        {"undeclared valid utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"undeclared other bytes read as windows-1252", "caf\xE9 \x93q\x94",
         "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"byte windows-1252 leaves undefined", "caf\xE9\x81", "caf\xC3\xA9\xEF\xBF\xBD"},
        {"unknown label falls back to guessing", "<meta charset=x-nonsense>caf\xE9",
         "<meta charset=x-nonsense>caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodePageToUtf8(c.page), c.text) << c.name;
    }
}

TEST(DecodePageToUtf8, ArbitraryBytesGiveValidUtf8InEveryCharset) {
    const char* labels[] = {"",     "utf-8",  "windows-1252", "shift_jis", "gb18030",
                            "big5", "euc-jp", "iso-2022-jp",  "utf-7",     "koi8-r"};
    uint32_t state = 12345;
    for (const char* label : labels) {
        for (int round = 0; round < 40; ++round) {
            std::string page = std::string("<meta charset=") + label + ">";
            for (int i = 0; i < 200; ++i) {
                state = state * 1103515245u + 12345u;
                page += static_cast<char>(state >> 24);
            }
            EXPECT_TRUE(IsValidUtf8(DecodePageToUtf8(page))) << label << " round " << round;
        }
    }
}

} // namespace
} // namespace lumetta

/*
 * Checks that charset names give the right code page numbers, that these numbers give encodings
 * iconv can open, and that text converts between code pages byte for byte. Names are looked up
 * more than once and in mixed order, because an answer must not depend on the lookup before it.
 * ConvertCodePage is expected to put a question mark where the target lacks a character or the
 * input is invalid, and to return no value when it cannot convert at all.
 */
#include "book/chm/chm_code_page_conversion.h"
#include "book/chm/chm_code_pages.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <set>

namespace lumetta {
namespace {

TEST(CodePageNames, CharsetNamesGiveTheirCodePages) {
    struct Case {
        const char* name;
        int32_t codePage;
    };
    // Letter case is ignored, but otherwise the whole name must match: a missing hyphen, a
    // trailing space, an empty name or a mere beginning such as "iso-8859" gives -1.
    const Case cases[] = {
        {"ISO-8859-2", 28592},
        {"utf-8", 65001},
        {"UTF-8", 65001},
        {"Windows-1251", 1251},
        {"shift_jis", 932},
        {"KOI8-R", 20866},
        {"ks_c_5601-1987", 949},
        {"unicodeFFFE", 1201},
        {"x-cp20949", 20949},
        {"csISO2022JP", 50221},
        {"utf8", -1},
        {"utf-8 ", -1},
        {"", -1},
        {"iso-8859", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetToCodePage(c.name), c.codePage) << c.name;
        // The remembered last match answers a repeated call the same way.
        EXPECT_EQ(CharsetToCodePage(c.name), c.codePage) << c.name;
    }
}

// "iso-2022-jp" stands twice, and "EUC-JP" and "euc-jp" differ only in
// letter case; the first entry wins whatever was looked up before.
TEST(CodePageNames, DoubledNamesGiveTheirFirstCodePage) {
    // Other names are asked in between so that the remembered match is a different entry each time
    // a doubled name is looked up.
    EXPECT_EQ(CharsetToCodePage("x-cp50227"), 50227);
    EXPECT_EQ(CharsetToCodePage("ISO-2022-JP"), 50220);
    EXPECT_EQ(CharsetToCodePage("iso-2022-kr"), 50225);
    EXPECT_EQ(CharsetToCodePage("iso-2022-jp"), 50220);
    EXPECT_EQ(CharsetToCodePage("euc-jp"), 20932);
    EXPECT_EQ(CharsetToCodePage("EUC-JP"), 20932);
}

// Every code page of the table converts through iconv, except those iconv
// has no encoding for; a misspelt encoding name fails here.
TEST(CodePageNames, IconvConvertsEveryCodePageItKnows) {
    // The list binds both ways: a code page in it must have no encoding name, and one outside it
    // must have a name that opens.
    const std::set<int32_t> withoutIconv = {
        720,   10001, 10002, 10003, 10004, 10005, 10006, 10008, 10010, 10021, 10081, 10082,
        20000, 20001, 20002, 20003, 20004, 20005, 20105, 20290, 20833, 20838, 20924, 29001,
        52936, 57002, 57003, 57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011};
    for (const CodePageName& entry : CODE_PAGE_NAMES) {
        const std::string encoding(IconvEncodingOfCodePage(entry.codePage));
        if (withoutIconv.contains(entry.codePage)) {
            EXPECT_EQ(encoding, "") << entry.codePage;
            continue;
        }
        ASSERT_NE(encoding, "") << entry.codePage;
        iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
        // iconv_open reports failure as the value -1 cast to its handle type. Such a handle must
        // not be closed, hence the second test.
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            ::iconv_close(cd);
        }
    }
}

TEST(CodePageConversion, ConvertsAndMarksWhatTheTargetCannotHold) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because the UTF-16 text contains NUL bytes and is
        // built with its length given.
        std::string text;
        int32_t from;
        int32_t to;
        std::string expected;
    };
    // Literals are split before "d" and "b" because these are hex digits and would join the
    // escape. Byte A3 of 28592 has no match in 1252 and becomes "?", while 1250 keeps it as A3. In
    // the EBCDIC case the mark itself is converted too and comes out as 6F.
    const Case cases[] = {
        {"Polish into Western",
         "\xA3\xF3"
         "d\xBC",
         28592, 1252,
         "?\xF3"
         "d?"},
        {"Polish into Central European",
         "\xA3\xF3"
         "d\xBC",
         28592, 1250,
         "\xA3\xF3"
         "d\x9F"},
        {"UTF-8 Cyrillic", "\xD0\x9C\xD0\xB8\xD1\x80", 65001, 1251, "\xCC\xE8\xF0"},
        {"UTF-8 Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", 65001, 932, "\x93\xFA\x96\x7B"},
        {"invalid UTF-8 bytes",
         "a\xFF"
         "b\xC3",
         65001, 1252, "a?b?"},
        {"UTF-16 little endian", std::string("T\0i\0", 4), 1200, 1252, "Ti"},
        // A stateful target returns to its initial state at the end.
        {"into ISO-2022-JP", "\xE6\x97\xA5", 65001, 50220, "\x1B$BF|\x1B(B"},
        {"into EBCDIC", "A?\xE2\x82\xAC", 65001, 37, "\xC1\x6F\x6F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> converted = ConvertCodePage(c.text, c.from, c.to);
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(*converted, c.expected);
    }
}

TEST(CodePageConversion, RefusesWhatIconvCannotConvert) {
    EXPECT_FALSE(ConvertCodePage("abc", 20000, 1252).has_value());
    EXPECT_FALSE(ConvertCodePage("abc", 1252, 12345).has_value());
    // One byte over the limit is refused for its length alone, even with the same code page on
    // both sides.
    EXPECT_FALSE(ConvertCodePage(std::string(MAX_CONVERTED_TEXT_BYTES + 1, 'a'), 1252, 1252));
}

} // namespace
} // namespace lumetta

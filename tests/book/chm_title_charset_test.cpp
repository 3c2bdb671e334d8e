#include "book/chm_title_charset.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

TEST(ChmTitleCharset, Utf16Detection) {
    struct Case {
        std::string bytes;
        bool utf16;
    };
    const Case cases[] = {
        {std::string("T\0i\0t\0", 6), true},
        {std::string("\xFF\xFE\x1F\x04", 4), true},
        {std::string("\xFE\xFF\x04\x1F", 4), true},
        {std::string("\x1F\x04\x3B\x04", 4), false}, // no zero high byte
        {std::string("A\0\0\0", 4), false},          // a NUL character
        {std::string("T\0i", 3), false},             // odd length
        {"Title", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf16Text(c.bytes), c.utf16) << ::testing::PrintToString(c.bytes);
    }
}

TEST(ChmTitleCharset, TitlesAreReencodedIntoTheBooksCodePage) {
    struct Case {
        const char* name;
        std::string charset;
        std::string title;
        int32_t codePage;
        std::string expected;
    };
    const Case cases[] = {
        {"charset names the source", "ISO-8859-2",
         "\xA3\xF3"
         "d\xBC",
         1250,
         "\xA3\xF3"
         "d\x9F"},
        {"unheld characters", "iso-8859-2",
         "\xA3\xF3"
         "d\xBC",
         1252,
         "?\xF3"
         "d?"},
        {"UTF-8 into Cyrillic", "utf-8", "\xD0\x9C\xD0\xB8\xD1\x80", 1251, "\xCC\xE8\xF0"},
        {"unknown charset", "x-unknown", "\xD0\x9C", 1251, "\xD0\x9C"},
        {"charset without iconv", "x-mac-greek", "\xC1", 1253, "\xC1"},
        // UTF-16 text is read as UTF-16 whatever the charset says.
        {"UTF-16 text", "iso-8859-2", std::string("M\0i\0r\0", 6), 1251, "Mir"},
        {"UTF-16 big endian", "", std::string("\xFE\xFF\x04\x1C\x00!", 6), 1251, "\xCC!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = c.title;
        ConvertTitleCharset(c.charset, title, title.size(), c.codePage);
        EXPECT_EQ(title, c.expected);
    }
}

} // namespace
} // namespace lumetta

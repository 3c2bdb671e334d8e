#include "book/chm/chm_title_charset.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumetta {
namespace {

TEST(PageTitleUtf8, TitlesAreReadInTheirPagesEncoding) {
    struct Case {
        const char* name;
        std::string page;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"meta charset",
         "<meta charset=ISO-8859-2><title>\xA3\xF3"
         "d\xBC</title>",
         "Łódź"},
        {"quoted charset in an http-equiv meta",
         "<meta http-equiv=Content-Type content='text/html; charset=\"windows-1251\"'>"
         "<title>\xCC\xE8\xF0</title>",
         "Мир"},
        // The same rule as the page's text: a declared iso-8859-1 is
        // windows-1252, whose quotes sit at 0x93 and 0x94.
        {"latin-1 reads as windows-1252", "<meta charset=iso-8859-1><title>\x93Hi\x94</title>",
         "“Hi”"},
        {"undeclared UTF-8", "<title>caf\xC3\xA9</title>", "café"},
        {"undeclared other bytes", "<title>caf\xE9</title>", "café"},
        {"bytes invalid in the encoding",
         "<meta charset=utf-8><title>a\xFF"
         "b</title>",
         "a\xEF\xBF\xBD"
         "b"},
        {"references stay for the title text", "<title>A &amp; B</title>", "A &amp; B"},
        {"cut to the most bytes read", "<title>" + std::string(40, 'x') + "</title>",
         std::string(32, 'x')},
        {"no title", "<p>text</p>", std::nullopt},
    };
    for (const Case& c : cases) {
        CHtmlFile page;
        page.SetText(c.page);
        EXPECT_EQ(PageTitleUtf8(page, "/nonexistent/page.html", 32), c.title) << c.name;
    }
}

// A UTF-16 page is read again from its file: its bytes as loaded (0x1A
// ends the text, and the "К" of the title is 1A 04) are not text.
TEST(PageTitleUtf8, Utf16PagesAreDecodedWhole) {
    testing::TestTempFolder temp;
    const std::u16string html = u"<html><head><title>Книга</title></head><body>x</body></html>";
    for (const bool bigEndian : {false, true}) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : html) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        const std::string path = temp.str() + "/page.html";
        std::ofstream(path, std::ios::binary) << bytes;
        CHtmlFile page;
        ASSERT_EQ(page.Load(path), 0);
        EXPECT_EQ(PageTitleUtf8(page, path, 1000), "Книга") << bigEndian;
    }
}

} // namespace
} // namespace lumetta

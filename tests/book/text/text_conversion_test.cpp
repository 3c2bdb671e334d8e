#include "book/text/text_conversion.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A project with a source folder for pages and an empty text folder.
class TextConversion : public ::testing::Test {
protected:
    TextConversion() {
        fs::create_directories(pages_);
        fs::create_directories(texts_);
    }

    // Saves `html` as the page `name` and converts it.
    void convert(const std::string& name, std::string_view html) {
        writeBytes(pages_ / name, html);
        ConvertPageToText((pages_ / name).string(), texts_.string() + "/");
    }

    std::set<std::string> textFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(texts_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string text(const std::string& name) const { return readBytes(texts_ / name); }

    TestTempFolder temp_;
    fs::path pages_ = temp_.path() / "site" / "site_WEB_SRC" / "host";
    fs::path texts_ = temp_.path() / "site" / "site_TXT_DIR";
};

TEST_F(TextConversion, DeclaredCharsetPageBecomesUtf8TextWithCrLf) {
    const fs::path fixture = fs::path(LUMETTA_TEST_FIXTURES) / "text";
    convert("page.html", readBytes(fixture / "cp1251_page.html"));
    // "Пример: страница" with the colon made a blank.
    const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80  "
                             "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0.txt";
    EXPECT_EQ(textFiles(), std::set<std::string>{name});
    EXPECT_EQ(text(name), readBytes(fixture / "cp1251_page.txt"));
}

TEST_F(TextConversion, FileNamesFromTitleOrPageName) {
    struct Case {
        const char* title; // the page's <title>, or null for none
        const char* page;
        std::string textFile;
    };
    const Case cases[] = {
        {"A/B: C?", "a.html", "A B  C .txt"},
        {"Q\"*<>|\\x", "q.html", "Q      x.txt"},
        {nullptr, "about.html", "about.txt"},
        // Two characters of any script name the file; one does not.
        {"Hi", "hi.page.htm", "Hi.txt"},
        {"  Hi  ", "spaces.htm", "Hi.txt"},
        {"X", "one.page.htm", "one.page.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "two.htm", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"\xE6\x97\xA5", "one.htm", "one.txt"}, // one character, three bytes
        {"&amp;", "ref.htm", "ref.txt"},
        {nullptr, "README", "README.txt"},
        // A name never starts with ".": that would be a hidden file.
        {".profile", "dot.htm", "_.profile.txt"},
        {"...", "dots.htm", "_....txt"},
        {nullptr, ".htaccess", "_.htaccess.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        fs::remove_all(texts_);
        fs::create_directories(texts_);
        std::string html = "<html><head>";
        if (c.title != nullptr) {
            html += std::string("<title>") + c.title + "</title>";
        }
        html += "</head><body><p>Some text of the page.</p></body></html>";
        convert(c.page, html);
        EXPECT_EQ(textFiles(), std::set<std::string>{c.textFile});
        EXPECT_EQ(text(c.textFile), "Some text of the page.");
    }
}

TEST_F(TextConversion, SameTitleGetsNumberedNamesAndNothingIsOverwritten) {
    const std::string head = "<!DOCTYPE html><title>Home</title>";
    convert("1.html", head + "<p>first page</p>");
    convert("2.html", head + "<p>second page</p>");
    convert("3.html", head + "<p>third page</p>");
    EXPECT_EQ(textFiles(), (std::set<std::string>{"Home.txt", "Home0.txt", "Home1.txt"}));
    EXPECT_EQ(text("Home.txt"), "first page");
    EXPECT_EQ(text("Home0.txt"), "second page");
    EXPECT_EQ(text("Home1.txt"), "third page");

    // Named after the page file: pages of one file name in different folders
    // get numbered names too.
    convert("about.html", "<!DOCTYPE html><p>About this site, version one.</p>");
    convert("about.html", "<!DOCTYPE html><p>About this site, version two.</p>");
    EXPECT_EQ(text("about.txt"), "About this site, version one.");
    EXPECT_EQ(text("about0.txt"), "About this site, version two.");
    EXPECT_EQ(textFiles().size(), 5u);
}

TEST_F(TextConversion, PagesOf41BytesOrLessAreSkipped) {
    const std::string page41 = "<title>Short</title><p>0123456789abcd</p>";
    ASSERT_EQ(page41.size(), 41u);
    convert("short.html", page41);
    EXPECT_TRUE(textFiles().empty());

    convert("long.html", page41 + " ");
    EXPECT_EQ(textFiles(), std::set<std::string>{"Short.txt"});
    EXPECT_EQ(text("Short.txt"), "0123456789abcd");
}

TEST_F(TextConversion, ZeroBytesBecomeBlanks) {
    const char page[] = "<title>Zero\0bytes</title><pre>a\0b\0\0c</pre><p>d\0e</p>";
    convert("zero.html", std::string(page, sizeof page - 1));
    EXPECT_EQ(textFiles(), std::set<std::string>{"Zero bytes.txt"});
    EXPECT_EQ(text("Zero bytes.txt"), "a b  c\r\n\r\nd e");
}

TEST_F(TextConversion, LineFeedsAreWrittenAsCrLf) {
    convert("lines.html", "<title>Lines</title><h1>One</h1><p>Two</p>Three<br>Four<pre>a\nb</pre>");
    EXPECT_EQ(text("Lines.txt"), "One\r\n\r\nTwo\r\n\r\nThree\r\nFour\r\na\r\nb");
}

TEST_F(TextConversion, NothingForMissingFramesetOrTooLargePages) {
    ConvertPageToText((pages_ / "missing.html").string(), texts_.string() + "/");
    convert("frames.html", "<title>Frames</title><frameset><frame src=a.htm></frameset>");
    convert("large.html", "<title>Large</title><p>" + std::string(MAX_TEXT_PAGE_BYTES, 'x'));
    EXPECT_TRUE(textFiles().empty());

    // A title longer than a file name can be is cut, not dropped.
    convert("long.html", "<title>" + std::string(300, 'L') + "</title><p>a title too long</p>");
    EXPECT_EQ(textFiles(), std::set<std::string>{std::string(200, 'L') + ".txt"});
}

TEST_F(TextConversion, TextFolderWithoutTrailingSlash) {
    writeBytes(pages_ / "p.html", "<title>No slash</title><p>text of the page</p>");
    ConvertPageToText((pages_ / "p.html").string(), texts_.string());
    EXPECT_EQ(text("No slash.txt"), "text of the page");
}

// Thousands of unclosed block elements make the parser's work grow with the
// square of their number; the markup guard keeps such a page quick.
TEST_F(TextConversion, HostileNestingStillGivesItsText) {
    std::string html = "<title>Deep</title>";
    for (int i = 0; i < 400000; ++i) {
        html += "<div>";
    }
    html += "deep text";
    convert("deep.html", html);
    EXPECT_EQ(text("Deep.txt"), "deep text");
}

// The page that once took the parser to gigabytes and an abort (500 open
// formatting elements, then "<div>x</div>" over and over) still gives its
// title and its text, read without the parser.
TEST_F(TextConversion, APageTheParserWouldBlowUpGivesItsTextAnyway) {
    const char* tags[] = {"b", "i", "u", "em", "strong", "s", "small", "big", "tt", "code"};
    std::string html = "<title>Bomb</title><p>";
    for (int i = 0; i < 500; ++i) {
        html += std::string("<") + tags[i % 10] + " id=" + std::to_string(i) + ">";
    }
    std::string expected = "";
    for (int i = 0; i < 30000; ++i) {
        html += "<div>x" + std::to_string(i) + "</div>";
        expected += (i == 0 ? "x" : "\r\nx") + std::to_string(i);
    }
    convert("bomb.html", html);
    EXPECT_EQ(textFiles(), std::set<std::string>{"Bomb.txt"});
    EXPECT_EQ(text("Bomb.txt"), expected);
}

// A UTF-16 page is decoded as UTF-16: its zero bytes are no blanks.
TEST_F(TextConversion, Utf16PagesAreReadAsUtf16) {
    const std::u16string html = u"<title>Книга</title><p>Первая\u00A0строка</p><p>two</p>";
    for (const bool bigEndian : {false, true}) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : html) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        convert(bigEndian ? "be.html" : "le.html", bytes);
        EXPECT_EQ(text(bigEndian ? "Книга0.txt" : "Книга.txt"), "Первая\u00A0строка\r\n\r\ntwo");
    }
}

TEST(WritePageText, ConvertsIntoTheJobsTextFolder) {
    TestTempFolder temp;
    const fs::path source = temp.path() / "book" / "book_WEB_SRC";
    fs::create_directories(source / "host");
    writeBytes(source / "host" / "index.html", "<title>Index page</title><p>Welcome here</p>");

    EXPECT_TRUE(
        WritePageText((source / "book.job").string(), (source / "host" / "index.html").string()));
    EXPECT_EQ(readBytes(temp.path() / "book" / "book_TXT_DIR" / "Index page.txt"), "Welcome here");

    EXPECT_FALSE(WritePageText("", (source / "host" / "index.html").string()));
}

} // namespace
} // namespace lumetta

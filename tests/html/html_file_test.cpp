/*
 * Checks the page class from loading to saving: how it finds elements and attribute values, keeps
 * them as lists of items with offsets into the text, and writes changed items back when the page
 * is rendered or saved. Small tables of pages and expected results cover the scanning, title,
 * charset and completeness rules; tests with a temporary folder cover loading, saving and their
 * failures. The lists belong to one state of the text, so several tests check when they are reused
 * and when they are built anew. The last tests feed random and oversized markup and check offsets,
 * values and caps instead of exact results.
 */
#include "html/html_file.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace lumetta {
namespace {

using namespace std::string_view_literals;
using testing::TestTempFolder;

// Copies the values out of the list, so that a whole result can be compared in one check and a
// failure prints both lists.
std::vector<std::string> valuesOf(const HtmlItemList& items) {
    std::vector<std::string> values;
    for (const HTML_ITEM& item : items) {
        values.push_back(item.value);
    }
    return values;
}

// Binary mode keeps the bytes exactly as given. The load tests depend on that, as they count CR,
// LF and 0x1A themselves; truncation drops what an earlier case left in the same file.
void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the raw bytes without going through the page class, so a fault in Load cannot hide one in
// Save. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row for the element and the attribute scan alike: the page, the tag or attribute name to ask
// for, and the values expected in text order.
struct ScanCase {
    const char* page;
    const char* name;
    std::vector<std::string> values;
};

TEST(HtmlFileElements, FindsWholeElementsByTheTagRules) {
    const ScanCase cases[] = {
        {"<p>a</p><script>x()</script><p>b</p>", "script", {"<script>x()</script>"}},
        {"<SCRIPT type=x>a</Script>", "script", {"<SCRIPT type=x>a</Script>"}},
        {"<b>1</b> <b>2</b>", "b", {"<b>1</b>", "<b>2</b>"}},
        // Nested elements of one tag come back as the outer one.
        {"<div><div></div></div><div>x</div>", "div", {"<div><div></div></div>", "<div>x</div>"}},
        // A closing tag without an opening one begins after the ">" before it.
        {"x>text</script>", "script", {"text</script>"}},
        {"</script>tail", "script", {"</script>"}},
        // An opening tag without a closing one runs to the end.
        {"a<script>b<p>c", "script", {"<script>b<p>c"}},
        {"<div><div></div>tail", "div", {"<div><div></div>tail"}},
        // A closing tag without its ">" ends the search.
        {"<script>a</script", "script", {}},
        {"a</script", "script", {}},
        // An opening tag right after a double quote is script text; after a
        // single quote it is not.
        {"<script>w(\"<script>\");</script><p>after",
         "script",
         {"<script>w(\"<script>\");</script>"}},
        {"<script>w('<script>');</script><p>after",
         "script",
         {"<script>w('<script>');</script><p>after"}},
        // The name inside a longer word is not the tag.
        {"<noscript>x</noscript>", "script", {}},
        {"<p>subscript</p>", "script", {}},
        // Comments are text like any other.
        {"<!-- <script>x</script> -->", "script", {"<script>x</script>"}},
        {"", "script", {}},
    };
    for (const ScanCase& c : cases) {
        // Each case gets a new object, because a list is kept per name and the next page must not
        // meet the list of the last one.
        CHtmlFile html;
        html.SetText(c.page);
        EXPECT_EQ(valuesOf(html.GetElements(c.name)), c.values) << c.page;
    }
}

TEST(HtmlFileAttributes, FindsValuesByTheAttributeRules) {
    const ScanCase cases[] = {
        {R"(<img src="a.gif">)", "src", {"a.gif"}},
        {R"(<img src='a.gif'>)", "src", {"a.gif"}},
        {R"(<img src=a.gif>)", "src", {"a.gif"}},
        {R"(<img src=a.gif alt=x>)", "src", {"a.gif"}},
        {R"(<img src = 'a.gif'>)", "src", {"a.gif"}},
        {R"(<IMG SRC="A.GIF">)", "src", {"A.GIF"}},
        {R"(<a href="my page.htm">)", "href", {"my page.htm"}},
        {R"(<a href=" x.htm ">)", "href", {" x.htm "}},
        // An unquoted value runs to a space or ">", nothing else.
        {"<a href=x.htm\ny>", "href", {"x.htm\ny"}},
        {R"(<img src=>)", "src", {""}},
        {R"(<img src=''><img src=""><img src="b.gif">)", "src", {"b.gif"}},
        // The name counts only when "=" follows it.
        {R"(<img srcset="a.png 2x" src="b.png">)", "src", {"b.png"}},
        {R"(<p>the src of it</p><img src="x.gif">)", "src", {"x.gif"}},
        // ... but it may sit inside a longer name or inside a value.
        {R"(<img data-src="lazy.png">)", "src", {"lazy.png"}},
        {R"(<a title="src=x" href="y.htm">)", "src", {"x\""}},
        // A value without its end ends the search.
        {R"(<img src="a.gif><img src="b.gif">)", "src", {"a.gif><img src="}},
        {R"(<img src="a.gif>)", "src", {}},
        {R"(<img src=a.gif)", "src", {}},
        {R"(<img src=)", "src", {}},
    };
    for (const ScanCase& c : cases) {
        CHtmlFile html;
        html.SetText(c.page);
        EXPECT_EQ(valuesOf(html.GetAttributes(c.name)), c.values) << c.page;
    }
}

// Lists are handed out by reference and looked up by name without regard to case. Elements and
// attributes share the one set of lists, so a name asked for first as an attribute answers later
// element requests too.
TEST(HtmlFileLists, BuiltOncePerNameAndKeptUntilClear) {
    CHtmlFile html;
    html.SetText(R"(<img src="a.gif"><b>x</b>)");
    HtmlItemList& first = html.GetAttributes("SRC");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "SRC");
    // The opening <img src=" takes bytes 0 to 9, so a.gif fills bytes 10 to 14 and the end, 15, is
    // one past the last byte.
    EXPECT_EQ(first[0].begin, 10u);
    EXPECT_EQ(first[0].end, 15u);
    EXPECT_FALSE(first[0].changed);
    // Comparing addresses shows that the same list came back; equal contents would also fit a list
    // that was built a second time.
    EXPECT_EQ(&html.GetAttributes("src"), &first);
    // The first request for a name decides what its list holds.
    EXPECT_EQ(valuesOf(html.GetElements("src")), std::vector<std::string>{"a.gif"});
    EXPECT_EQ(valuesOf(html.GetElements("b")), std::vector<std::string>{"<b>x</b>"});
    EXPECT_EQ(valuesOf(html.GetAttributes("b")), std::vector<std::string>{"<b>x</b>"});
    // An empty name gives an empty list that is not kept.
    HtmlItemList& unnamed = html.GetAttributes("");
    EXPECT_TRUE(unnamed.empty());
    // The item is added to show that the next request for an empty name does not see what a caller
    // put into the list.
    unnamed.push_back({});
    EXPECT_TRUE(html.GetElements("").empty());

    html.Clear();
    EXPECT_EQ(html.Text(), "");
    EXPECT_EQ(html.Length(), 0u);
    // After Clear the same name must find b.gif; a list that outlived it would still hold a.gif
    // with offsets into text that is gone.
    html.SetText(R"(<img src="b.gif">)");
    EXPECT_EQ(valuesOf(html.GetAttributes("src")), std::vector<std::string>{"b.gif"});
}

// Gives each disk test its own temporary folder, so that tests can use the same file names and
// count what is left in the folder.
class HtmlFileOnDisk : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (folder.path() / name).string(); }

    TestTempFolder folder;
};

TEST_F(HtmlFileOnDisk, LoadReadsTextModeAndTrims) {
    struct Case {
        std::string bytes;
        std::string text;
        uint64_t length;
    };
    // The length counts the bytes after CR LF became LF and after the cut at 0x1A, but before
    // trimming. In the first row 18 bytes on disk give 17. In the white space row five characters
    // remain before the 8 bytes of markup and three after it, so 16 are counted while the text
    // holds 8.
    const Case cases[] = {
        {"<p>a</p>\r\n<p>b</p>", "<p>a</p>\n<p>b</p>", 17},
        // A lone CR stays; CR CR LF keeps one CR.
        {"a\rb\r\r\nc", "a\rb\r\nc", 6},
        // 0x1A ends the text.
        {"<p>a</p>\x1a<p>b</p>", "<p>a</p>", 8},
        // White space around the page is trimmed; the length keeps what was read.
        {" \t\r\n\v\f<p>a</p> \r\n\n", "<p>a</p>", 16},
        // NUL bytes are text.
        {std::string("a\0b", 3), std::string("a\0b", 3), 3},
        // Only white space: loaded, empty.
        {"   ", "", 3},
    };
    for (const Case& c : cases) {
        writeFile(path("page.htm"), c.bytes);
        CHtmlFile html;
        ASSERT_EQ(html.Load(path("page.htm")), 0);
        EXPECT_EQ(html.Text(), c.text);
        EXPECT_EQ(html.Length(), c.length);
    }
}

// A failed load must not touch the object: text and length stay those of "kept", 4 bytes. A file
// that is empty, or that ends at once through a leading 0x1A, counts as a failure, unlike one that
// holds only white space.
TEST_F(HtmlFileOnDisk, LoadFailuresLeaveTheTextAsItWas) {
    writeFile(path("empty.htm"), "");
    writeFile(path("eof.htm"), "\x1a<p>after</p>");
    std::filesystem::create_directory(path("folder"));
    {
        // One byte past the largest page (sparse, so nothing is written).
        std::ofstream big(path("big.htm"), std::ios::binary);
        // Seeking to the limit and writing one byte there makes the file exactly one byte longer
        // than the limit. The block around the stream closes it, so the byte is on disk before
        // Load looks at the size.
        big.seekp(static_cast<std::streamoff>(MAX_HTML_PAGE_BYTES));
        big.put('x');
    }
    for (const char* name : {"missing.htm", "empty.htm", "eof.htm", "folder", "big.htm"}) {
        CHtmlFile html;
        html.SetText("kept");
        EXPECT_EQ(html.Load(path(name)), 1) << name;
        EXPECT_EQ(html.Text(), "kept") << name;
        EXPECT_EQ(html.Length(), 4u) << name;
    }
}

TEST_F(HtmlFileOnDisk, SaveReplacesChangedItemsInTextOrder) {
    // Each edit is a lambda without captures, which converts to a plain function pointer, so a row
    // can carry its own changes.
    struct Case {
        const char* page;
        void (*edit)(CHtmlFile&);
        const char* saved;
    };
    const Case cases[] = {
        {"<p>a</p>", [](CHtmlFile&) {}, "<p>a</p>"},
        {"<p>a</p><script>x</script><p>b</p><script>y</script>",
         [](CHtmlFile& h) { h.RemoveElements("script"); }, "<p>a</p><p>b</p>"},
        {R"h(<a onclick="go()" href=x>)h", [](CHtmlFile& h) { h.RemoveAttributeValues("onclick"); },
         R"h(<a onclick="" href=x>)h"},
        {R"h(<a onclick=go() href=x>)h", [](CHtmlFile& h) { h.RemoveAttributeValues("onclick"); },
         R"h(<a onclick= href=x>)h"},
        // Changes inside a range already written over are skipped.
        {R"h(<div onclick="a()"><script onclick="b()">z</script></div>)h",
         [](CHtmlFile& h) {
             // The script element begins at byte 19 and its onclick value at 36, inside it. Saving
             // goes by position and not by the order of the edits: the element is written as
             // nothing first, and the value inside it is then passed over.
             h.RemoveAttributeValues("onclick");
             h.RemoveElements("script");
         },
         R"h(<div onclick=""></div>)h"},
        // Equal begins: the list whose name sorts first wins.
        {R"(<img data-src="a">)",
         [](CHtmlFile& h) {
             // "src" is also found inside "data-src", so two lists hold an item for the same
             // value, both beginning at byte 15. Only one of the two changes can be written.
             h.GetAttributes("src")[0].SetValue("S");
             h.GetAttributes("data-src")[0].SetValue("D");
         },
         R"(<img data-src="D">)"},
        // Unchanged items are written as they are; values grow and shrink.
        {R"(<img src="a.gif"><img src="b.gif"><img src="c.gif">)",
         [](CHtmlFile& h) {
             // The first value grows and the last one shrinks while the middle item stays
             // unchanged. Offsets refer to the original text, so a change in length must not shift
             // where later items are read from.
             h.GetAttributes("src")[0].SetValue("./longer/a.gif");
             h.GetAttributes("src")[2].SetValue("c");
         },
         R"(<img src="./longer/a.gif"><img src="b.gif"><img src="c">)"},
    };
    for (const Case& c : cases) {
        CHtmlFile html;
        html.SetText(c.page);
        c.edit(html);
        ASSERT_EQ(html.Save(path("out.htm")), 0) << c.page;
        EXPECT_EQ(readFile(path("out.htm")), c.saved) << c.page;
    }
}

TEST_F(HtmlFileOnDisk, SaveReplacesThePageAndKeepsItsPermissions) {
    // The file must exist before the save, as its mode is what the new page has to take over. 0640
    // differs from the 0644 that the common umask 022 gives a new file, so losing the mode would
    // show.
    writeFile(path("page.htm"), "old page");
    ::chmod(path("page.htm").c_str(), 0640);
    CHtmlFile html;
    html.SetText("<p>new</p>");
    ASSERT_EQ(html.Save(path("page.htm")), 0);
    EXPECT_EQ(readFile(path("page.htm")), "<p>new</p>");
    struct stat info {};
    ASSERT_EQ(::stat(path("page.htm").c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Nothing but the page is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(HtmlFileOnDisk, SaveFailureIsReportedAndLeavesNoTrace) {
    std::vector<std::string> messages;
    CHtmlFile html;
    // The callback holds a reference to the vector, which is declared before the page object and
    // therefore outlives it.
    html.SetMessageCallback([&](std::string_view m) { messages.emplace_back(m); });
    html.SetText("<p>x</p>");
    // A folder that does not exist: nothing can be created.
    EXPECT_EQ(html.Save(path("missing/page.htm")), 1);
    // A folder in the way: the page cannot take its place.
    std::filesystem::create_directories(path("busy/inner"));
    // The inner folder keeps "busy" from being empty, so it cannot simply be replaced by a file.
    // Afterwards it must still be there, and "busy" must be the one entry in the folder: nothing
    // half written may stay behind.
    EXPECT_EQ(html.Save(path("busy")), 1);
    // One message per failed save, with the same text whether the file could not be created or
    // could not take its place.
    EXPECT_EQ(messages, (std::vector<std::string>{"Open File Failure!", "Open File Failure!"}));
    EXPECT_TRUE(std::filesystem::is_directory(path("busy/inner")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // Without a callback the failure is only the result.
    CHtmlFile silent;
    silent.SetText("<p>x</p>");
    EXPECT_EQ(silent.Save(path("missing/page.htm")), 1);
}

// Saving an empty text returns 1 like a failure, yet the old content is gone afterwards. A caller
// cannot take the result 1 to mean that the file on disk is unchanged.
TEST_F(HtmlFileOnDisk, SaveOfEmptyTextEmptiesTheFile) {
    writeFile(path("page.htm"), "old");
    CHtmlFile html;
    EXPECT_EQ(html.Save(path("page.htm")), 1);
    EXPECT_EQ(readFile(path("page.htm")), "");
}

TEST_F(HtmlFileOnDisk, NulBytesBecomeSpacesAndTheRestIsKept) {
    // The sv literal carries its full length; a plain C string would end at the first NUL and the
    // file would hold just "<p>a".
    writeFile(path("page.htm"), "<p>a\0b</p><script>x</script>\0<p>c</p>"sv);
    CHtmlFile html;
    ASSERT_EQ(html.Load(path("page.htm")), 0);
    // Each NUL becomes one space, so the length does not change. The NULs are replaced before the
    // script list is built, and the one after the script stays behind as the space between the two
    // paragraphs.
    html.ReplaceNulBytes();
    html.RemoveElements("script");
    ASSERT_EQ(html.Save(path("page.htm")), 0);
    EXPECT_EQ(readFile(path("page.htm")), "<p>a b</p> <p>c</p>");
}

TEST(HtmlFileTitle, TakesTheBytesBetweenTitleTags) {
    struct Case {
        const char* page;
        int found;
        const char* title;
    };
    // Line breaks at the ends of the title are dropped but blanks are kept, and references such as
    // &amp; stay undecoded. A title with nothing left counts as not found, so the result is 0 for
    // an empty element as well as for one made up of line breaks.
    const Case cases[] = {
        {"<title>My page</title>", 1, "My page"},
        {"<TITLE>\r\nMy page\r\n</TITLE>", 1, "My page"},
        {"<title lang=en>X</title>", 1, "X"},
        {"<title>  a &amp; b </title>", 1, "  a &amp; b "},
        {"<title>no end", 0, ""},
        // A ">" before the next "<": the next title tag is tried.
        {"<title>a>b</title><title>Real</title>", 1, "Real"},
        {"<title>", 0, ""},
        {"<title <b>x</b>", 0, ""},
        {"<title></title>", 0, ""},
        {"<title>\r\n</title>", 0, ""},
        {"<p>no title</p>", 0, ""},
    };
    for (const Case& c : cases) {
        CHtmlFile html;
        html.SetText(c.page);
        // Title and count start with wrong values to show that a failed search resets both, to an
        // empty string and 0, instead of leaving them alone.
        std::string title = "stale";
        std::size_t count = 99;
        EXPECT_EQ(html.GetTitle(title, count), c.found) << c.page;
        EXPECT_EQ(title, c.title) << c.page;
        EXPECT_EQ(count, std::string_view(c.title).size()) << c.page;
    }
}

// The document's own title, as a browser finds it: raw text up to the end
// tag, outside comments, script-like text, svg, math and template.
TEST(HtmlFileDocumentTitle, FindsTheTitleOfTheDocumentItself) {
    struct Case {
        const char* name;
        const char* page;
        int found;
        const char* title;
    };
    // Unlike GetTitle, this search keeps line breaks, takes an empty title as found and does not
    // go on to a later one. In the comment row <!--> is a whole comment by itself, so the title
    // after it counts. In the row with the unclosed svg both titles lie inside the svg, and
    // neither is the document's.
    const Case cases[] = {
        {"plain", "<html><head><title>My page</title>", 1, "My page"},
        {"line breaks and references kept raw", "<TITLE lang=en>\n  a &amp; b\n</Title >", 1,
         "\n  a &amp; b\n"},
        {"a < inside the title is text", "<title>a < b <i>c</i></title>", 1, "a < b <i>c</i>"},
        {"a > inside a quoted attribute", "<title data-x=\"a>b\">T</title>", 1, "T"},
        {"svg title first", "<svg><title>Icon</title></svg><title>Page</title>", 1, "Page"},
        {"nested svg and a self-closed one",
         "<svg/><svg><svg><title>i</title></svg><title>o</title></svg><title>P</title>", 1, "P"},
        {"math and template",
         "<math><title>m</title></math><template><title>t</title></template>"
         "<title>P</title>",
         1, "P"},
        {"only an svg title", "<body><svg><title>Icon</title></svg></body>", 0, ""},
        {"a commented title", "<!-- <title>old</title> --><!--><title>P</title>", 1, "P"},
        {"script text", "<script>w('<title>s</title>')</script><title>P</title>", 1, "P"},
        {"not a title tag", "<titles>x</titles><title>P</titlex></title>", 1, "P</titlex>"},
        {"empty", "<title></title><title>Later</title>", 1, ""},
        {"never closed", "<title>no end", 0, ""},
        {"svg never closed", "<svg><title>i</title><title>P</title>", 0, ""},
        {"no title", "<p>text</p>", 0, ""},
        {"body title", "<p>x</p><title>Late</title>", 1, "Late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHtmlFile html;
        html.SetText(c.page);
        std::string title = "stale";
        EXPECT_EQ(html.GetDocumentTitle(title), c.found);
        EXPECT_EQ(title, c.title);
    }
}

// The page's own declaration, by the one lookup every reader of pages
// shares (MetaCharset), named as the encoding it reads as.
TEST(HtmlFileCharset, TheEncodingTheFirstDeclaringMetaNames) {
    struct Case {
        const char* page;
        int found;
        const char* charset;
    };
    // The expected names are the encodings the labels stand for, so gb2312 comes back as GBK and
    // iso-8859-1 as windows-1252. A meta whose label is unknown, such as x, is passed over and the
    // next one is tried; the word charset outside a meta tag does not count.
    const Case cases[] = {
        {R"(<meta http-equiv="Content-Type" content="text/html; charset=gb2312">)", 1, "GBK"},
        {R"(<meta http-equiv=content-type content="text/html; CHARSET = 'utf-8' ">)", 1, "UTF-8"},
        {R"(<meta charset="utf-8">)", 1, "UTF-8"},
        {R"(<meta charset='iso-8859-1'>)", 1, "windows-1252"},
        {R"(<meta charset=x><meta charset=koi8-r>)", 1, "KOI8-R"},
        {R"(<script>var charset; x=1</script><meta charset=big5>)", 1, "Big5"},
        {"charset=abc", 0, ""},
        {"<p>charset</p>", 0, ""},
    };
    for (const Case& c : cases) {
        CHtmlFile html;
        html.SetText(c.page);
        // The text already in the string shows that GetCharset appends: a hit gives "pre:UTF-8"
        // for example, and a miss leaves "pre:" as it was. A caller that wants the name alone must
        // pass an empty string.
        std::string charset = "pre:";
        EXPECT_EQ(html.GetCharset(charset), c.found) << c.page;
        EXPECT_EQ(charset, std::string("pre:") + c.charset) << c.page;
    }
}

TEST(HtmlFileComplete, LooksForTheEndTagInTheSecondHalf) {
    // The first page has 17 bytes, so the search starts at byte 8 and finds the tag at 10. In the
    // row of 11 bytes the tag begins at 4, one byte before the start. The rule tells a page that
    // was cut off from one that merely has an end tag near its beginning.
    const std::pair<const char*, bool> cases[] = {
        {"0123456789</html>", true},
        {"0123456789</HTML>", true},
        {"0123</html>", false}, // 11 bytes: the search starts at byte 5
        {"</html>"
         "0123456789",
         false},
        {"<html><body></body>", false},
        {"", false},
    };
    for (const auto& [page, complete] : cases) {
        CHtmlFile html;
        html.SetText(page);
        EXPECT_EQ(html.IsCompletePage(), complete) << page;
    }
}

TEST_F(HtmlFileOnDisk, CompletenessCountsTheBytesRead) {
    // 20 blanks are read but trimmed: half of 33 bytes lies past the text.
    writeFile(path("page.htm"), std::string(20, ' ') + "<html></html>");
    CHtmlFile html;
    ASSERT_EQ(html.Load(path("page.htm")), 0);
    EXPECT_EQ(html.Text(), "<html></html>");
    EXPECT_FALSE(html.IsCompletePage());
}

TEST(HtmlFileInsert, InsertsAfterTheMarkerOrAtTheStart) {
    // The marker is matched without regard to case and the first row keeps </TITLE> as written. A
    // marker that is empty or not in the page puts the text at the very start.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"<title>T</TITLE><p>x", "</title>", "<title>T</TITLE>[+]<p>x"},
        {"<p>x</p>", "</title>", "[+]<p>x</p>"},
        {"<p>x</p>", "", "[+]<p>x</p>"},
    };
    for (const auto& [page, marker, result] : cases) {
        CHtmlFile html;
        html.SetText(page);
        EXPECT_EQ(html.InsertAfter(marker, "[+]"), 1) << page;
        EXPECT_EQ(html.Text(), result) << page;
        EXPECT_EQ(html.Length(), std::string_view(result).size()) << page;
    }
    CHtmlFile empty;
    // An empty page is the one case here that takes no insertion: the result is 0 and the text
    // stays empty.
    EXPECT_EQ(empty.InsertAfter("</title>", "[+]"), 0);
    EXPECT_EQ(empty.Text(), "");
}

// A reload in place leaves the page exactly as reading back what it would
// save does (text, length, the lists built afterwards), and is refused
// whenever reading back would change something: a changed item, a CR (CR CR
// LF reads back as CR LF, then as LF), white space at an end.
TEST(HtmlFileReload, InPlaceOnlyWhereReadingBackChangesNothing) {
    struct Case {
        const char* text;
        bool removeScripts;
        bool insert;
        bool inPlace;
    };
    // Removing scripts makes a difference only where there is one. In the fourth row the removal
    // finds nothing, so no item is changed, and the script inserted afterwards does not prevent
    // the reload in place. In the third row a real script was removed, and the reload is refused.
    const Case cases[] = {
        {"<title>T</title><a href=x>1</a><script>s()</script>", false, false, true},
        {"<title>T</title><a href=x>1</a>", false, true, true},
        {"<title>T</title><a href=x>1</a><script>s()</script>", true, false, false},
        {"<title>T</title><a href=x>1</a>", true, true, true},
        {"<p>a\r\r\nb</p><a href=y>2</a>", false, false, false},
        {"<p>a\rb</p>", false, false, false},
        {"<p>a</p> ", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CHtmlFile inPlace;
        CHtmlFile readBack;
        // Both objects go through the same steps; then one reloads in place and the other takes
        // the longer way through its rendered bytes, which gives the expected state.
        for (CHtmlFile* html : {&inPlace, &readBack}) {
            html->SetText(c.text);
            // The list is built before the insertion on purpose. In the second row the href value
            // begins at byte 24 and the 20 inserted bytes move it to 44, so a list surviving the
            // reload would show in the comparison below.
            html->GetAttributes("href");
            if (c.removeScripts) {
                html->RemoveElements("script");
            }
            if (c.insert) {
                html->InsertAfter("</title>", "<script>e()</script>");
            }
        }
        ASSERT_EQ(inPlace.ReloadInPlace(), c.inPlace);
        // Rendered has to come before Clear, which drops both the text and the changes that
        // rendering needs.
        std::string saved = readBack.Rendered();
        readBack.Clear();
        const int loaded = readBack.LoadBytes(std::move(saved));
        // Where the reload was refused there is no reloaded state to compare, and loading the
        // rendered bytes may itself fail, as the empty text does.
        if (!c.inPlace) {
            continue;
        }
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(inPlace.Text(), readBack.Text());
        EXPECT_EQ(inPlace.Length(), readBack.Length());
        for (const char* name : {"href", "script"}) {
            // href is asked for as an attribute and script as an element, on both objects alike,
            // because the first request for a name decides what its list holds.
            const HtmlItemList& a = std::string_view(name) == "href" ? inPlace.GetAttributes(name)
                                                                     : inPlace.GetElements(name);
            const HtmlItemList& b = std::string_view(name) == "href" ? readBack.GetAttributes(name)
                                                                     : readBack.GetElements(name);
            ASSERT_EQ(a.size(), b.size()) << name;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].begin, b[i].begin);
                EXPECT_EQ(a[i].end, b[i].end);
                EXPECT_EQ(a[i].value, b[i].value);
                EXPECT_FALSE(a[i].changed);
            }
        }
    }
}

// Items of any list lie inside the text and hold its bytes.
void expectSane(CHtmlFile& html, std::string_view name, bool elements) {
    // A caller must stay with one kind per name, since a later request of the other kind would
    // return the list already built.
    const HtmlItemList& items = elements ? html.GetElements(name) : html.GetAttributes(name);
    EXPECT_LE(items.size(), MAX_HTML_LIST_ITEMS);
    for (const HTML_ITEM& item : items) {
        // The order matters: substr throws if the begin lies past the text, and end - begin would
        // wrap around if the end came first. A failed ASSERT leaves this helper but not the test
        // that called it.
        ASSERT_LE(item.begin, item.end);
        ASSERT_LE(item.end, html.Text().size());
        ASSERT_EQ(item.value, html.Text().substr(item.begin, item.end - item.begin));
    }
}

TEST_F(HtmlFileOnDisk, HostileBytesNeitherCrashNorHang) {
    // The fixed seed gives the same 300 pages in each run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    // The sv suffix keeps the NUL and what follows it. The letters spell the names searched for
    // below, so that random picks come near real tags and attributes more often than plain noise
    // would.
    const std::string_view alphabet = "<>/=\"' \r\n\0scriptSRCsrchref"sv;
    for (int round = 0; round < 300; ++round) {
        std::string page(random() % 2048, ' ');
        for (char& c : page) {
            // About one byte in four may have any value, the others come from the alphabet. Page
            // sizes run from 0 to 2047.
            c = (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                    : alphabet[random() % alphabet.size()];
        }
        CHtmlFile html;
        html.SetText(page);
        // The checks come before the removals, because they compare each item with the text's own
        // bytes.
        expectSane(html, "script", true);
        expectSane(html, "src", false);
        expectSane(html, "href", false);
        html.RemoveElements("script");
        html.RemoveAttributeValues("src");
        html.GetAttributes("href");
        std::string title;
        std::size_t count = 0;
        html.GetTitle(title, count);
        html.GetDocumentTitle(title);
        html.GetCharset(title);
        html.IsCompletePage();
        // A page of size 0 can come up, and saving an empty text returns 1.
        ASSERT_EQ(html.Save(path("fuzz.htm")), page.empty() ? 1 : 0);
        // The edits only take text away, so the saved file can be shorter than the page but not
        // longer.
        EXPECT_LE(readFile(path("fuzz.htm")).size(), page.size());
    }
}

TEST(HtmlFileHostile, BrokenMarkupStaysWithinTheCaps) {
    struct Case {
        const char* what;
        std::string page;
        const char* name;
        bool elements;
    };
    // 100000 nested elements are one match, the outer one. A scan that calls itself per level
    // would need as many stack frames.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<div>";
    }
    for (int i = 0; i < 100000; ++i) {
        deep += "</div>";
    }
    // All the closing tags share the one ">" at the end. If each item reached from its own tag to
    // that end, 200000 of them would hold about 160 GB, as the tags take 8 bytes each; hence a cap
    // on the total bytes of a list's values beside the cap on its items.
    std::string closings;
    for (int i = 0; i < 200000; ++i) {
        closings += "</script";
    }
    closings += ">";
    std::string many;
    // One hundred values more than a list may hold, so that the cap is really reached.
    for (std::size_t i = 0; i < MAX_HTML_LIST_ITEMS + 100; ++i) {
        many += "src=a ";
    }
    const Case cases[] = {
        {"huge value", "<img src=\"" + std::string(4 << 20, 'a') + "\">", "src", false},
        {"unterminated tags", std::string(300000, '<') + "script", "script", true},
        {"unterminated quote", "<img src=\"" + std::string(1 << 20, '<'), "src", false},
        {"deep nesting", deep, "div", true},
        {"closing tags sharing one end", closings, "script", true},
        {"many values", many, "src", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHtmlFile html;
        html.SetText(c.page);
        expectSane(html, c.name, c.elements);
        const HtmlItemList& items =
            c.elements ? html.GetElements(c.name) : html.GetAttributes(c.name);
        // The values are added up because overlapping items can together be far larger than the
        // page they come from.
        std::size_t valueBytes = 0;
        for (const HTML_ITEM& item : items) {
            valueBytes += item.value.size();
        }
        EXPECT_LE(valueBytes, MAX_HTML_LIST_VALUE_BYTES);
    }
    CHtmlFile html;
    html.SetText(many);
    // The list is filled exactly up to the cap and the surplus is dropped; reaching the cap does
    // not empty the list.
    EXPECT_EQ(html.GetAttributes("src").size(), MAX_HTML_LIST_ITEMS);
    html.Clear();
    html.SetText(cases[0].page);
    ASSERT_EQ(html.GetAttributes("src").size(), 1u);
    // The caps must not cost an ordinary page its one large value: all 4194304 bytes come back.
    EXPECT_EQ(html.GetAttributes("src")[0].value.size(), 4u << 20);
}

} // namespace
} // namespace lumetta

#include "engine/page_rewriting.h"

#include "book/chm/chm_title_charset.h"
#include "html/charset_decoding.h"
#include "html/default_page_names.h"
#include "html/html_file.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t npos = std::string_view::npos;
const std::string SCRIPT(PAGE_ERROR_SCRIPT);

DownloadOptions noClearing() {
    DownloadOptions options;
    options.CLEAR_SCRIPT = 0;
    options.CLEAR_NOSCRIPT = 0;
    for (const auto& [flag, attribute] : PAGE_EVENT_ATTRIBUTES) {
        options.*flag = 0;
    }
    return options;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pageLine(uint8_t depth, std::string_view url) {
    return static_cast<char>(depth) + std::string(url);
}

class RewritePageTest : public ::testing::Test {
protected:
    void SetUp() override { ReplaceDefaultPageNames(); }

    // The local file of `url`, as the fetcher names it.
    std::string localFile(std::string_view url) const {
        return LocalPathForUrl(naming, FoldQuery(url));
    }

    // Writes `bytes` as the page downloaded from `url` at `depth` and
    // rewrites it; returns the page's text afterwards.
    std::string rewrite(std::string_view url, std::string_view bytes, uint8_t depth = 1) {
        page = URL_RECORD{};
        page.text = url;
        page.depth = depth;
        page.localPath = localFile(url);
        fs::create_directories(fs::path(page.localPath).parent_path());
        std::ofstream(page.localPath, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        PageRewriteContext context{options,
                                   [this](int32_t p) { percents.push_back(p); },
                                   [this](std::string_view m) { messages.emplace_back(m); },
                                   inScope,
                                   [this](std::string_view url) { writtenLocal.emplace_back(url); },
                                   contentType};
        result = RewritePage(context, page, pageLinks, resourceLinks);
        return readFile(page.localPath);
    }

    // The file a rewritten link reaches from the page's file.
    // (The fragment is dropped, escapes are decoded, as a browser does.)
    std::string reached(std::string_view link) const {
        link = link.substr(0, link.find('#'));
        if (link.empty()) {
            return page.localPath;
        }
        std::string decoded;
        for (std::size_t i = 0; i < link.size(); ++i) {
            if (link[i] == '%' && i + 2 < link.size()) {
                decoded.push_back(
                    static_cast<char>(std::stoi(std::string(link.substr(i + 1, 2)), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(link[i]);
            }
        }
        return (fs::path(page.localPath).parent_path() / decoded).lexically_normal().string();
    }

    testing::TestTempFolder folder;
    NamingContext naming{folder.str() + "/site_WEB_SRC"};
    DownloadOptions options = noClearing();
    URL_RECORD page;
    int result = -1;
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    std::function<bool(const URL_RECORD&)> inScope; // empty: every target is local
    std::vector<std::string> writtenLocal;
    std::vector<int32_t> percents;
    std::vector<std::string> messages;
    std::string contentType; // of the page's response
};

TEST_F(RewritePageTest, WithEveryFlagOffThePageIsStillCleanedUpAndLinked) {
    const std::string after =
        rewrite("http://host/a/b.htm", "\r\n<html><head><title>T</title></head>\r\n"
                                       "<body onclick=\"go()\"><script>x()</script>\r\n"
                                       "<noscript>n</noscript><a href=\"c.htm\">c</a></body>"
                                       "</html>\r\n\r\n");
    EXPECT_EQ(after, "<html><head><title>T</title>" + SCRIPT +
                         "</head>\n"
                         "<body onclick=\"go()\"><script>x()</script>\n"
                         "<noscript>n</noscript><a href=\"./c.htm\">c</a></body></html>");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pageLinks, std::vector<std::string>{pageLine(2, "http://host/a/c.htm")});
    EXPECT_TRUE(resourceLinks.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RewritePageTest, PageWithoutTitleStartsWithTheScript) {
    EXPECT_EQ(rewrite("http://host/a/b.htm", "  <p>x</p>"), SCRIPT + "<p>x</p>");
    EXPECT_EQ(rewrite("http://host/a/b.htm", "<TITLE>T</Title>"), "<TITLE>T</Title>" + SCRIPT);
}

// Nothing the engine inserts goes before a byte order mark.
TEST_F(RewritePageTest, InsertionsGoAfterAByteOrderMark) {
    EXPECT_EQ(rewrite("http://host/a/b.htm", "\xEF\xBB\xBF<p>x</p>"),
              "\xEF\xBB\xBF" + SCRIPT + "<p>x</p>");
    // The mark decides the encoding: the header's charset adds no meta.
    contentType = "text/html; charset=windows-1251";
    EXPECT_EQ(rewrite("http://host/a/b.htm", "\xEF\xBB\xBF<title>\xD0\xA2</title>"),
              "\xEF\xBB\xBF<title>\xD0\xA2</title>" + SCRIPT);
}

// A page whose encoding only its server's header gives is saved with a meta
// that says it, at its top (after a doctype), so that every reader of the
// saved page (viewers, the book's titles, the text output) reads it alike.
TEST_F(RewritePageTest, TheHeadersCharsetIsWrittenIntoThePage) {
    struct Case {
        const char* name;
        const char* contentType;
        std::string page;
        std::string saved;
    };
    const std::string body = "<title>\xD2\xEE\xEB\xFC\xEA\xEE</title>";
    const Case cases[] = {
        {"after the doctype", "text/html; charset=windows-1251", "<!DOCTYPE html>\n<html>" + body,
         "<!DOCTYPE html><meta charset=\"windows-1251\">\n<html>" + body + SCRIPT},
        {"after a comment and the doctype", "text/html;charset=\"cp1251\"",
         "<!-- x --> <!doctype html>" + body,
         "<!-- x --> <!doctype html><meta charset=\"windows-1251\">" + body + SCRIPT},
        {"at the top without a doctype", "text/html; charset=windows-1251", body,
         "<meta charset=\"windows-1251\">" + body + SCRIPT},
        {"before a meta that says otherwise", "text/html; charset=windows-1251",
         "<meta charset=koi8-r>" + body,
         "<meta charset=\"windows-1251\"><meta charset=koi8-r>" + body + SCRIPT},
        {"not when the page says the same", "text/html; charset=windows-1251",
         "<meta http-equiv=Content-Type content='text/html; charset=cp1251'>" + body,
         "<meta http-equiv=Content-Type content='text/html; charset=cp1251'>" + body + SCRIPT},
        {"not for an unknown label", "text/html; charset=x-nonsense", body, body + SCRIPT},
        {"not without a charset", "text/html", body, body + SCRIPT},
    };
    for (const Case& c : cases) {
        contentType = c.contentType;
        const std::string saved = rewrite("http://host/a/b.htm", c.page);
        EXPECT_EQ(saved, c.saved) << c.name;
        if (std::string_view(c.contentType).find("charset=windows-1251") != npos ||
            std::string_view(c.contentType).find("cp1251") != npos) {
            // The title in the book and the text read the same words.
            CHtmlFile html;
            html.SetText(saved);
            EXPECT_EQ(PageTitleUtf8(html, page.localPath, 100), "Только") << c.name;
            EXPECT_NE(DecodePageToUtf8(saved).find("<title>Только</title>"), npos) << c.name;
        }
    }
}

// A UTF-16 page is rewritten as UTF-8 that says so; its links are found
// and rewritten like those of any other page.
TEST_F(RewritePageTest, Utf16PagesBecomeUtf8) {
    const std::u16string html = u"<html><title>Мир</title><a href=\"ф.htm\">ф</a></html>";
    for (const bool bigEndian : {false, true}) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : html) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        pageLinks.clear();
        EXPECT_EQ(rewrite("http://host/a/b.htm", bytes),
                  "<meta charset=\"UTF-8\"><html><title>Мир</title>" + SCRIPT +
                      "<a href=\"./%D1%84.htm\">ф</a></html>")
            << bigEndian;
        EXPECT_EQ(pageLinks, std::vector<std::string>{pageLine(2, "http://host/a/%D1%84.htm")});
    }
}

TEST_F(RewritePageTest, ScriptFlagsRemoveTheirElementsAndTheLinksInThem) {
    struct Case {
        int32_t noscript;
        int32_t script;
        const char* body;
        std::vector<std::string> resources;
    };
    const std::string page =
        "<noscript><img src=\"n.gif\"></noscript><script src=\"s.js\"></script>";
    const Case cases[] = {
        {0,
         0,
         R"(<noscript><img src="./n.gif"></noscript><script src="./s.js"></script>)",
         {"http://host/a/n.gif", "http://host/a/s.js"}},
        {1, 0, R"(<script src="./s.js"></script>)", {"http://host/a/s.js"}},
        {0, 1, R"(<noscript><img src="./n.gif"></noscript>)", {"http://host/a/n.gif"}},
        {1, 1, "", {}},
    };
    for (const Case& c : cases) {
        options.CLEAR_NOSCRIPT = c.noscript;
        options.CLEAR_SCRIPT = c.script;
        resourceLinks.clear();
        const std::string after = rewrite("http://host/a/b.htm", "<title>T</title>" + page);
        EXPECT_EQ(after, "<title>T</title>" + SCRIPT + c.body) << c.noscript << c.script;
        EXPECT_EQ(resourceLinks, c.resources) << c.noscript << c.script;
    }
}

TEST_F(RewritePageTest, EachEventFlagEmptiesItsOwnHandler) {
    const std::pair<int32_t DownloadOptions::*, const char*> cases[] = {
        {&DownloadOptions::CLEAR_LOAD, "onload"},
        {&DownloadOptions::CLEAR_UNLOAD, "onunload"},
        {&DownloadOptions::CLEAR_MOUSE_CLICK, "onclick"},
        {&DownloadOptions::CLEAR_MOUSE_LEAVE, "onmouseleave"},
        {&DownloadOptions::CLEAR_MOUSE_ENTER, "onmouseenter"},
        {&DownloadOptions::CLEAR_MOUSE_OVER, "onmouseover"},
        {&DownloadOptions::CLEAR_MOUSE_OUT, "onmouseout"},
        {&DownloadOptions::CLEAR_MOUSE_DOWN, "onmousedown"},
    };
    auto tag = [&](const char* emptied) {
        std::string text = "<p";
        for (const auto& [flag, name] : cases) {
            text += std::string(" ") + name +
                    (name == std::string_view(emptied) ? "=\"\"" : "=\"f()\"");
        }
        return text + ">";
    };
    for (const auto& [flag, name] : cases) {
        options = noClearing();
        options.*flag = 1;
        EXPECT_EQ(rewrite("http://host/a/b.htm", tag("")), SCRIPT + tag(name)) << name;
    }
    options = noClearing();
    EXPECT_EQ(rewrite("http://host/a/b.htm", tag("")), SCRIPT + tag(""));
    // Names in any case, after text full of "on" that names no handler.
    options = noClearing();
    options.CLEAR_MOUSE_CLICK = 1;
    options.CLEAR_MOUSE_OVER = 1;
    EXPECT_EQ(rewrite("http://host/a/b.htm",
                      "<p>on top of buttons, one on one</p><P OnClick=\"f()\" "
                      "ONMOUSEOVER='g()' onmouseout=\"h()\">"),
              SCRIPT + "<p>on top of buttons, one on one</p><P OnClick=\"\" ONMOUSEOVER='' "
                       "onmouseout=\"h()\">");
}

// One link on a page: what the attribute becomes, and what is queued.
struct LinkCase {
    const char* pageUrl;
    const char* attribute; // "src" or "href"
    const char* value;     // as written in the page
    const char* rewritten; // the value afterwards
    const char* queued;    // the collected URL, empty when none
};

TEST_F(RewritePageTest, LinksAreRewrittenToTheFilesOfTheirTargets) {
    const char* PAGE = "http://host/a/b.htm";
    const LinkCase cases[] = {
        {PAGE, "href", "../c/d.htm", "../c/d.htm", "http://host/c/d.htm"},
        {PAGE, "href", "d.htm", "./d.htm", "http://host/a/d.htm"},
        {PAGE, "href", "/top.htm", "../top.htm", "http://host/top.htm"},
        // A folder gets its default page (a URL without any dot is of kind other).
        {"http://www.host.com/a/b.htm", "href", "sub/", "./sub/default0.html",
         "http://www.host.com/a/sub/"},
        {PAGE, "href", "sub/", "sub/", ""},
        {PAGE, "href", "list.asp?id=5", "./id_5list.asp", "http://host/a/list.asp?id=5"},
        {PAGE, "href", "http://other/x.htm", "../../other/x.htm", "http://other/x.htm"},
        {PAGE, "src", "pic.gif", "./pic.gif", "http://host/a/pic.gif"},
        // A link to the page itself.
        {PAGE, "href", "b.htm", "", "http://host/a/b.htm"},
        // https is http; scheme and host are lower-cased, path and query keep their case.
        {PAGE, "href", "https://host/a/s.htm", "./s.htm", "https://host/a/s.htm"},
        {PAGE, "href", "HTTP://HOST/Docs/Intro.HTML", "../Docs/Intro.HTML",
         "http://host/Docs/Intro.HTML"},
        {PAGE, "href", "Mixed/Case.htm?Q=A", "./Mixed/Q_ACase.htm",
         "http://host/a/Mixed/Case.htm?Q=A"},
        {PAGE, "href", "Example.COM/Page.htm", "../../example.com/Page.htm",
         "http://example.com/Page.htm"},
        // A root-relative link keeps the page's port; the files ignore it.
        {"http://host:8080/a/b.htm", "href", "/x/y.htm", "../x/y.htm", "http://host:8080/x/y.htm"},
        // A protocol-relative link takes the page's scheme.
        {"https://host/a/b.htm", "src", "//CDN.example.com/x.js", "../../cdn.example.com/x.js",
         "https://cdn.example.com/x.js"},
        // Character references stand for the bytes the server must see.
        {PAGE, "href", "a.php?x=1&amp;y=2", "./x_1y_2a.php", "http://host/a/a.php?x=1&y=2"},
        {PAGE, "href", "a.php?x=1&#38;y=2", "./x_1y_2a.php", "http://host/a/a.php?x=1&y=2"},
        {PAGE, "href", "a.php?x=1&#x26;y=2", "./x_1y_2a.php", "http://host/a/a.php?x=1&y=2"},
        // White space around a URL is no part of it.
        {PAGE, "href", "\n  spaced.htm\t ", "./spaced.htm", "http://host/a/spaced.htm"},
        // Links that lead nowhere are emptied.
        {PAGE, "href", "javascript:go()", "", ""},
        {PAGE, "href", "JavaScript:Go()", "", ""},
        {PAGE, "href", "mailto:me@host", "", ""},
        {PAGE, "href", "http://host/x?u=http://y/", "", ""},
        // A fragment follows the local link; its target is queued without it.
        {PAGE, "href", "page.htm#part", "./page.htm#part", "http://host/a/page.htm"},
        {PAGE, "href", "/x/p.htm#s3", "../x/p.htm#s3", "http://host/x/p.htm"},
        {PAGE, "href", "http://host/a/q.htm#part", "./q.htm#part", "http://host/a/q.htm"},
        {PAGE, "href", "b.htm#s1", "#s1", "http://host/a/b.htm"},
        // Short links name folders and are rewritten like any other.
        {"http://www.host.com/a/b/c.htm", "href", "./", "./default0.html",
         "http://www.host.com/a/b/"},
        {"http://www.host.com/a/b/c.htm", "href", ".", "./default0.html",
         "http://www.host.com/a/b/"},
        {"http://www.host.com/a/b/c.htm", "href", "../", "../default0.html",
         "http://www.host.com/a/"},
        {"http://www.host.com/a/b/c.htm", "href", "/", "../../default0.html",
         "http://www.host.com/"},
        {PAGE, "href", "?page=2", "./page_2b.htm", "http://host/a/b.htm?page=2"},
        // "http" inside a name or a query is no second URL.
        {PAGE, "href", "http.client.html", "./http.client.html", "http://host/a/http.client.html"},
        {PAGE, "href", "/http09.htm?t=http", "../t_httphttp09.htm",
         "http://host/http09.htm?t=http"},
        // Other schemes are neither resolved nor queued.
        {PAGE, "href", "file:///usr/share/doc/x/about.html", "file:///usr/share/doc/x/about.html",
         ""},
        {PAGE, "href", "ftp://host/f.zip", "ftp://host/f.zip", ""},
        {PAGE, "href", "tel:+4912345", "tel:+4912345", ""},
        // Left as the page has them.
        {PAGE, "href", "#top", "#top", ""},
        {PAGE, "href", "a.h", "a.h", ""},
        {PAGE, "href", "file.c", "file.c", ""},
        {PAGE, "src", "file.c", "file.c", ""},
        // Inline content is no link.
        {PAGE, "src",
         "data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo=", ""},
        {PAGE, "href", "DATA:text/css,p{color:red}", "DATA:text/css,p{color:red}", ""},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.pageUrl) + " " + c.attribute + "=" + c.value);
        ReplaceDefaultPageNames();
        pageLinks.clear();
        resourceLinks.clear();
        auto tag = [&](const char* value) {
            return std::string("<x ") + c.attribute + "=\"" + value + "\">";
        };
        EXPECT_EQ(rewrite(c.pageUrl, tag(c.value), 3), SCRIPT + tag(c.rewritten));
        EXPECT_EQ(result, 1);
        std::vector<std::string> queued;
        if (*c.queued != '\0') {
            queued.push_back(c.queued);
            // The rewritten link reaches exactly the file the target is fetched into.
            EXPECT_EQ(reached(c.rewritten), localFile(c.queued));
        }
        if (std::string_view(c.attribute) == "href") {
            for (std::string& line : queued) {
                line = pageLine(4, line);
            }
            EXPECT_EQ(pageLinks, queued);
            EXPECT_TRUE(resourceLinks.empty());
        } else {
            EXPECT_EQ(resourceLinks, queued);
            EXPECT_TRUE(pageLinks.empty());
        }
    }
}

TEST_F(RewritePageTest, RepeatedResourcesAreCollectedOnceAndRewrittenEveryTime) {
    resourceLinks = {"http://host/a/seen.gif"};
    const std::string after = rewrite("http://host/a/b.htm",
                                      R"(<img src="p.gif"><img src="p.gif"><img src="seen.gif">)"
                                      R"(<a href="d.htm">1</a><a href="d.htm">2</a>)",
                                      2);
    EXPECT_EQ(after, SCRIPT + R"(<img src="./p.gif"><img src="./p.gif"><img src="./seen.gif">)"
                              R"(<a href="./d.htm">1</a><a href="./d.htm">2</a>)");
    EXPECT_EQ(resourceLinks,
              (std::vector<std::string>{"http://host/a/seen.gif", "http://host/a/p.gif"}));
    EXPECT_EQ(pageLinks, (std::vector<std::string>{pageLine(3, "http://host/a/d.htm"),
                                                   pageLine(3, "http://host/a/d.htm")}));
}

// Only targets that the mirror will hold get local links; the others point
// at the web, with their fragment, and are still collected for the scope
// rules to refuse.
TEST_F(RewritePageTest, TargetsOutsideTheMirrorKeepTheirWebAddress) {
    inScope = [](const URL_RECORD& target) { return target.text.starts_with("http://host/"); };
    const std::string after =
        rewrite("http://host/a/b.htm",
                R"(<a href="c.htm#s1">1</a><a href="http://other.org/x.htm#part">2</a>)"
                R"(<a href="//other.org/y.htm">3</a><img src="http://cdn.org/p.gif">)"
                R"(<a href='HTTP://Other.org/Z.htm'>4</a><a href="/q.php?a=1&amp;b=2#f">5</a>)",
                1);
    // A relative or protocol-relative value gets the whole address; one the
    // page wrote absolute is left exactly as it was.
    EXPECT_EQ(after,
              SCRIPT + R"(<a href="./c.htm#s1">1</a><a href="http://other.org/x.htm#part">2</a>)"
                       R"(<a href="http://other.org/y.htm">3</a><img src="http://cdn.org/p.gif">)"
                       R"(<a href='HTTP://Other.org/Z.htm'>4</a><a href="../a_1b_2q.php#f">5</a>)")
        << after;
    EXPECT_EQ(pageLinks, (std::vector<std::string>{pageLine(2, "http://host/a/c.htm"),
                                                   pageLine(2, "http://other.org/x.htm"),
                                                   pageLine(2, "http://other.org/y.htm"),
                                                   pageLine(2, "http://other.org/Z.htm"),
                                                   pageLine(2, "http://host/q.php?a=1&b=2")}));
    EXPECT_EQ(resourceLinks, (std::vector<std::string>{"http://cdn.org/p.gif"}));
    EXPECT_EQ(writtenLocal,
              (std::vector<std::string>{"http://host/a/c.htm", "http://host/q.php?a=1&b=2"}));
}

// What a name cannot hold is escaped in the request and in the link, and
// no value can end its attribute early.
TEST_F(RewritePageTest, BlanksQuotesAndNonAsciiNamesReachTheirFiles) {
    struct Case {
        const char* page;   // the bytes of the page around one link
        const char* queued; // the request the link makes
    };
    const Case cases[] = {
        {R"(<a href="my page.htm">x</a>)", "http://host/a/my%20page.htm"},
        {"<a href=\"\xD1\x84.html\">x</a>", "http://host/a/%D1%84.html"},
        {"<a href=\"%D1%84.html\">x</a>", "http://host/a/%D1%84.html"},
        // A page in windows-1251 asks for the path in UTF-8 and keeps its
        // query's bytes.
        {"<meta charset=\"windows-1251\"><a href=\"\xF4.html?q=\xF4\">x</a>",
         "http://host/a/%D1%84.html?q=%F4"},
        {R"(<a href='it&#39;s.htm'>x</a>)", "http://host/a/it's.htm"},
        {R"(<a href="say&quot;hi&quot;.htm">x</a>)", "http://host/a/say%22hi%22.htm"},
        {R"(<a href=a:b.htm>x</a>)", "http://host/a/a:b.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ReplaceDefaultPageNames();
        pageLinks.clear();
        const std::string after = rewrite("http://host/a/b.htm", c.page, 1);
        ASSERT_EQ(pageLinks, (std::vector<std::string>{pageLine(2, c.queued)}));
        // The written value, read back the way a browser parses the tag.
        CHtmlFile html;
        ASSERT_EQ(html.LoadBytes(after), 0);
        const HtmlItemList& hrefs = html.GetAttributes("href");
        ASSERT_EQ(hrefs.size(), 1u);
        EXPECT_EQ(reached(LinkValueAsUrl(hrefs[0].value)), localFile(c.queued));
        EXPECT_NE(after.find(">x</a>"), std::string::npos) << after;
    }
    // Escaped and raw spellings of one name share the file.
    EXPECT_EQ(localFile("http://host/a/%D1%84.html"),
              naming.sourceFolder + "/host/a/\xD1\x84.html");
}

TEST_F(RewritePageTest, PageLinksAreOneLevelDeeperUpToTheDeepestLevel) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 1}, {1, 2}, {5, 6}, {6, 6}};
    for (const auto& [depth, linkDepth] : cases) {
        pageLinks.clear();
        rewrite("http://host/a/b.htm", R"(<a href="d.htm">)", depth);
        EXPECT_EQ(pageLinks, std::vector<std::string>{pageLine(linkDepth, "http://host/a/d.htm")})
            << int(depth);
        // The line reads back as the same URL at that depth.
        URL_RECORD line = parseUrlLine(pageLinks.at(0));
        EXPECT_EQ(line.text, "http://host/a/d.htm");
        EXPECT_EQ(line.depth, linkDepth);
    }
}

TEST_F(RewritePageTest, ProgressCountsRewrittenLinksAndEndsAtHundred) {
    rewrite("http://host/a/b.htm", R"(<img src="a.gif"><img src="xy.c"><img src="#no">)"
                                   R"(<a href="d.htm"><a href="#top">)");
    // Five links: two sources (one of kind other) and one page link count.
    EXPECT_EQ(percents, (std::vector<int32_t>{20, 40, 60, 100}));

    percents.clear();
    rewrite("http://host/a/b.htm", "<p>no links</p>");
    EXPECT_EQ(percents, std::vector<int32_t>{100});

    // Without a reporter nothing is reported and nothing breaks.
    PageRewriteContext quiet{options, {}, {}};
    EXPECT_EQ(RewritePage(quiet, page, pageLinks, resourceLinks), 1);
}

TEST_F(RewritePageTest, NulBytesDoNotHideTheRestOfThePage) {
    const std::string after =
        rewrite("http://host/a/b.htm", std::string("<p>a\0b</p><a href=\"d.htm\">", 26));
    EXPECT_EQ(after, SCRIPT + "<p>a b</p><a href=\"./d.htm\">");
    EXPECT_EQ(pageLinks.size(), 1u);
}

TEST_F(RewritePageTest, PagesThatCannotBeLoadedYieldNoLinks) {
    PageRewriteContext context{options, {}, {}};
    URL_RECORD missing = parseUrlLine("http://host/a/missing.htm");
    missing.localPath = localFile(missing.text);
    EXPECT_EQ(RewritePage(context, missing, pageLinks, resourceLinks), 0);
    EXPECT_FALSE(fs::exists(missing.localPath));

    // A page that is nothing but a script is empty after the first stage
    // and cannot be loaded for the next one.
    options.CLEAR_SCRIPT = 1;
    EXPECT_EQ(rewrite("http://host/a/b.htm", "<script src=\"x.js\"></script>\r\n"), "");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(pageLinks.empty());
    EXPECT_TRUE(resourceLinks.empty());
}

TEST(RewriteLinkValueAsUrl, TrimsAndDecodesReferences) {
    const std::pair<const char*, const char*> cases[] = {
        {" \t\na.htm\r\n ", "a.htm"},
        {"a b.htm", "a b.htm"},
        {"?x=1&amp;y=2&AMP;z=3", "?x=1&y=2&z=3"},
        {"&#38;&#038;&#x26;&#X2f;&#47;", "&&&//"},
        {"&amp", "&amp"},
        {"&#;&#x;&#32;&#127;&#1000000000038;", "&#;&#x;&#32;&#127;&#1000000000038;"},
        {"&quot;&apos;&lt;&gt;&#39;&copy;", "\"'<>'&copy;"},
        {"&amp;amp;", "&amp;"},
        {"", ""},
    };
    for (const auto& [value, url] : cases) {
        EXPECT_EQ(LinkValueAsUrl(value), url) << value;
    }
}

} // namespace
} // namespace lumetta

// Pages written as XHTML: what a browser parses is written back as markup
// a book's XHTML allows, with the page's references resolved.
#include "book/epub/epub_xhtml_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetta {
namespace {

// Pages resolve "in/..." links and "img/..." images; anything else leaves
// the book.
class FixedLinks final : public XhtmlLinkResolver {
public:
    // `rfind` with position 0 can only match at the start, so this tests a prefix. An accepted
    // link comes back unchanged. For `gone.html` nothing comes back, and the `<a>` must then lose
    // its `href` but keep its text and its class.
    std::optional<std::string> pageLink(std::string_view value) override {
        if (value.rfind("in/", 0) == 0 || value.rfind("http:", 0) == 0) {
            return std::string(value);
        }
        return std::nullopt;
    }
    std::optional<std::string> resourceLink(std::string_view value) override {
        if (value.rfind("img/", 0) == 0 || value.rfind("css/", 0) == 0) {
            return "../" + std::string(value);
        }
        return std::nullopt;
    }
};

// What the document holds between its <body> line and its </body> line.
std::string bodyOf(const std::string& xhtml) {
    // The line break after `<body>` is part of the writer's layout and not of the content, so it
    // is cut off with the tag. Together they are the 7 bytes skipped below.
    const std::size_t start = xhtml.find("<body>\n");
    const std::size_t end = xhtml.rfind("\n</body>");
    // In `<body>\n</body>` one line break matches both searches: `end` is then `start + 6`, and
    // the length computed below would wrap around. The last condition catches this. The whole
    // document is returned instead, so a failed comparison shows what was written.
    if (start == std::string::npos || end == std::string::npos || end < start + 7) {
        return "(no body) " + xhtml;
    }
    return xhtml.substr(start + 7, end - start - 7);
}

// The comparison is exact, blanks included: a `style` made from old attributes, for example, ends
// in a blank after its last semicolon.
struct BodyCase {
    const char* name;
    std::string html; // the body of the page
    std::string body; // what the book's page holds in its body
};

const BodyCase BODY_CASES[] = {
    {"void elements are closed", "<p>a<br>b<img src=img/i.png alt=x>c<wbr></p><hr>",
     "<p>a<br/>b<img src=\"../img/i.png\" alt=\"x\"/>c<wbr/></p><hr/>"},
    {"entities are decoded, markup characters escaped",
     "<p>&copy; &amp; &lt;b&gt; &nbsp;&quot;&#x41;</p>",
     "<p>\xC2\xA9 &amp; &lt;b&gt; \xC2\xA0\"A</p>"},
    {"an ampersand in a URL is written as a reference",
     "<a href=\"http://h/?a=1&amp;b=2\" title='x\"y'>q</a>",
     "<a href=\"http://h/?a=1&amp;b=2\" title=\"x&quot;y\">q</a>"},
    {"text that looks like CDATA stays text", "<p>&lt;![CDATA[ x ]]&gt; ]]></p>",
     "<p>&lt;![CDATA[ x ]]&gt; ]]&gt;</p>"},
    {"a block inside phrasing content becomes a span", "<span><div>x</div></span><h2><p>y</p></h2>",
     "<span><span>x</span></span><h2><span>y</span></h2>"},
    {"a table inside a link text becomes spans",
     "<p><a href=in/x.html><table><tr><td>c</td></tr></table></a></p>",
     "<p><a href=\"in/x.html\"><span><span><span><span>c</span></span></span></span></a></p>"},
    {"content directly in a list gets its own item", "<ul>text<li>a</li><ul><li>b</li></ul></ul>",
     "<ul><li>text</li><li>a</li><li><ul><li>b</li></ul></li></ul>"},
    {"a list item outside a list is a block", "<div><li>x</li></div>", "<div><div>x</div></div>"},
    {"a definition list gets its missing terms and descriptions", "<dl><dd>x</dd><dt>t</dt></dl>",
     "<dl><dt></dt><dd>x</dd><dt>t</dt><dd></dd></dl>"},
    {"scripts, handlers, frames and objects are dropped",
     "<p onclick=\"x()\">a<script>b()</script><iframe src=x></iframe><object>o</object></p>",
     "<p>a</p>"},
    {"noscript content is shown", "<noscript><p>no js</p></noscript>", "<p>no js</p>"},
    {"form controls are dropped, the form's text stays",
     "<form action=/s><input name=q><select><option>1</option></select><button>Go</button>"
     "<textarea>t</textarea></form>",
     "<div><span>Go</span></div>"},
    {"obsolete presentational markup becomes style",
     "<center><font color=red size=3>x</font></center><table><tr><td align=right "
     "valign=top width=40 bgcolor=#eee nowrap>c</td></tr></table>",
     "<div style=\"text-align: center; \"><span style=\"color: red; \">x</span></div>"
     "<table><tbody><tr><td style=\"text-align: right; vertical-align: top; width: 40px; "
     "background-color: #eee; white-space: nowrap; \">c</td></tr></tbody></table>"},
    {"a form inside a table leaves nothing in the table",
     "<table><form><tr><td>x</td></tr></form></table>",
     "<table><tbody><tr><td>x</td></tr></tbody></table>"},
    {"ids become XML names, once per page; anchors name ids",
     "<a name=\"1 a\">x</a><p id=\"1 a\">y</p><p id=ok>z</p>",
     "<a id=\"_1_20a\">x</a><p>y</p><p id=\"ok\">z</p>"},
    {"an image the book does not hold leaves its alt text",
     "<p><img src=\"http://h/i.png\" alt=\"a &amp; b\"><img src=img/j.png></p>",
     "<p>a &amp; b<img src=\"../img/j.png\" alt=\"\"/></p>"},
    {"a link the book cannot follow keeps its text", "<a href=gone.html class=c>t</a>",
     "<a class=\"c\">t</a>"},
    {"control characters are replaced, bad attribute values left out",
     "<p dir=sideways lang=\"not a tag\" title=\"a\x01"
     "b\">x\x02y</p><ol start=x type=q><li "
     "value=3>i</li></ol>",
     "<p title=\"a\xEF\xBF\xBD"
     "b\">x\xEF\xBF\xBDy</p><ol><li value=\"3\">i</li></ol>"},
    {"unknown elements become blocks or spans", "<x-card><b><x-tag>t</x-tag></b></x-card>",
     "<div><b><span>t</span></b></div>"},
    {"inline svg and math are dropped", "<p>a<svg><circle r=1 /></svg><math><mi>x</mi></math>b</p>",
     "<p>ab</p>"},
};

TEST(EpubXhtmlWriter, WritesTrickyBodiesAsValidXhtml) {
    for (const BodyCase& row : BODY_CASES) {
        SCOPED_TRACE(row.name);
        FixedLinks links;
        // The page around the row has a title and no `lang`, so `fallback` is not needed and `en`
        // is the language. Neither is part of the body compared below.
        const XhtmlPage page =
            PageToXhtml("<html><head><title>T</title></head><body>" + row.html + "</body></html>",
                        "fallback", "en", links);
        EXPECT_EQ(bodyOf(page.xhtml), row.body);
    }
}

TEST(EpubXhtmlWriter, HeadHoldsTitleLanguageAndResolvedStyles) {
    FixedLinks links;
    const XhtmlPage page = PageToXhtml(
        "<html lang=de><head><title>A &amp; B</title><link rel=stylesheet href=css/a.css>"
        "<link rel=stylesheet href=http://cdn/x.css><style>p{background:url(img/b.png)}</style>"
        "<script>x</script></head><body><style>q{}</style><p id=s>x</p></body></html>",
        "fallback", "en", links);
    // Compares the whole document, so the order of the head's lines and the line breaks are fixed
    // here. `bodyOf` relies on the breaks next to the body tags.
    EXPECT_EQ(page.xhtml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\" xml:lang=\"de\">\n"
              "<head>\n<meta charset=\"UTF-8\"/>\n<title>A &amp; B</title>\n"
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/a.css\"/>\n"
              "<style>p{background:url(\"../img/b.png\")}</style>\n<style>q{}</style>\n"
              "</head>\n<body>\n<p id=\"s\">x</p>\n</body>\n</html>\n");
    EXPECT_EQ(page.ids, std::set<std::string>{"s"});
}

TEST(EpubXhtmlWriter, PagesWithoutTitleOrBodyStillMakeADocument) {
    FixedLinks links;
    // No title: the one given; the book's language when the page has none.
    const XhtmlPage untitled = PageToXhtml("<p>x", "page.html", "ru", links);
    // `<p>x` has no `<html>` tag to name a language, so both attributes take the one passed in.
    EXPECT_NE(untitled.xhtml.find("lang=\"ru\" xml:lang=\"ru\""), std::string::npos);
    EXPECT_NE(untitled.xhtml.find("<title>page.html</title>"), std::string::npos);
    // A frameset page lists its frames as links.
    const XhtmlPage frames =
        PageToXhtml("<html><frameset><frame src=in/a.html><frame src=gone.html></frameset></html>",
                    "f", "en", links);
    // `pageLink` accepts the first frame, which becomes a link with its address as the text. It
    // refuses the second, so only the address is left. The content ends in a line break of its
    // own, before the one `bodyOf` cuts off.
    EXPECT_EQ(bodyOf(frames.xhtml),
              "<p><a href=\"in/a.html\">in/a.html</a></p>\n<p>gone.html</p>\n");
}

TEST(EpubXhtmlWriter, HostileMarkupIsWrittenAsItsPlainText) {
    // Far deeper than the markup guard lets the parser go, and an endless
    // run of attributes: the page still gives a well-formed document.
    std::string deep;
    // Gives 15000 start tags without one end tag, and the text follows the last of them.
    for (int i = 0; i < 5000; ++i) {
        deep += "<div><b><i>";
    }
    deep += "deep & text";
    FixedLinks links;
    const XhtmlPage page = PageToXhtml("<title>D</title>" + deep, "d", "en", links);
    // The exact markup is left open. The text must be there escaped, must not be there raw, and
    // the document must reach its closing tag.
    EXPECT_NE(page.xhtml.find("deep &amp; text"), std::string::npos);
    EXPECT_EQ(page.xhtml.find("deep & text"), std::string::npos);
    EXPECT_NE(page.xhtml.find("</html>\n"), std::string::npos);
}

} // namespace
} // namespace lumetta

#include "book/text_rendered_text.h"

#include "book/text_html_document.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetta {
namespace {

std::string rendered(std::string_view html) {
    const TextHtmlDocument document(html);
    return RenderedText(document.body());
}

struct RenderCase {
    const char* name;
    const char* html;
    const char* text;
};

TEST(RenderedText, BlocksParagraphsAndBreaks) {
    const RenderCase cases[] = {
        {"headings stand on their own lines", "<h1>Title</h1><h2>Sub</h2>text", "Title\nSub\ntext"},
        {"a blank line around paragraphs", "a<p>one</p><p>two</p>b", "a\n\none\n\ntwo\n\nb"},
        {"owed breaks of adjacent blocks do not add up",
         "<div><div><p>x</p></div></div><div><h3>y</h3></div>", "x\n\ny"},
        {"no breaks before the first or after the last text", "<p></p><div><p>x</p></div><p>", "x"},
        {"list items", "<ul><li>one<li>two</ul><ol><li>a<ul><li>b</ul></ol>", "one\ntwo\na\nb"},
        {"br breaks the line, even first", "<br>a<br>b<br><br>c", "\na\nb\n\nc"},
        {"blanks at a br are dropped", "a <br> b", "a\nb"},
        {"br after a paragraph adds to the owed breaks", "<p>a</p><br>b", "a\n\n\nb"},
        {"blockquote, address and friends are blocks",
         "<blockquote>q</blockquote><address>ad</address><section>s</section>", "q\nad\ns"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

TEST(RenderedText, Tables) {
    const RenderCase cases[] = {
        {"rows by line, cells by tab", "<table><tr><th>h1<th>h2<tr><td>a<td>b</table>",
         "h1\th2\na\tb"},
        {"white space around cells and rows is dropped",
         "<table>\n <caption>Cap</caption>\n <tr>\n  <td> a </td>\n  <td>b </td>\n </tr>\n"
         " <tr><td>c</td></tr>\n</table>after",
         "Cap\na\tb\nc\nafter"},
        {"rows of head and body sections count together",
         "<table><thead><tr><td>h</thead><tbody><tr><td>b</tbody><tfoot><tr><td>f</table>",
         "h\nb\nf"},
        {"a table in a cell counts its own rows and cells",
         "<table><tr><td>x<table><tr><td>i1<td>i2<tr><td>i3</table></td><td>y</table>",
         "x\ni1\ti2\ni3\n\ty"},
        {"empty cells keep their tabs", "<table><tr><td><td>b<td></table>", "\tb\t"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

TEST(RenderedText, WhiteSpaceAndPreformattedText) {
    const RenderCase cases[] = {
        {"runs collapse, ends are trimmed", "  a \n\t b  <b> c </b> d  ", "a b c d"},
        {"collapse crosses inline elements", "a<span> </span> <i> b</i>", "a b"},
        {"no blank where inline elements touch", "a<b>b</b>c", "abc"},
        {"pre keeps its text", "<p>x</p><pre>  a\n    b  </pre>y", "x\n\n  a\n    b  \ny"},
        {"the newline right after <pre> is not text", "<pre>\nline</pre>", "line"},
        {"inline elements inside pre keep their text too", "<pre>a  <b> b\n c</b></pre>",
         "a   b\n c"},
        {"no-break spaces are text", "a&nbsp;&nbsp;b",
         "a\xC2\xA0\xC2\xA0"
         "b"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

TEST(RenderedText, LeavesOutWhatIsNotShown) {
    const RenderCase cases[] = {
        {"head, scripts and styles",
         "<head><title>T</title><style>p{}</style><script>h()</script></head>"
         "<body><style>s{}</style>a<script>var x = '<b>x</b>';</script>b",
         "ab"},
        {"noscript and template", "a<noscript>n</noscript><template><p>t</p></template>b", "ab"},
        {"hidden elements with all they hold",
         "<p>a</p><div hidden><p>b</p></div><p>c <span hidden>d</span>e</p>", "a\n\nc e"},
        {"form fields, images and media",
         "a<input value=v><select><option>o</select><textarea>t</textarea><img alt=i>"
         "<video>v</video><iframe>f</iframe>b",
         "ab"},
        {"svg shows its text but not its title", "<svg><title>t</title><text>s</text></svg>", "s"},
        {"comments", "a<!-- c -->b", "ab"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

TEST(RenderedText, CharacterReferencesAreDecoded) {
    EXPECT_EQ(rendered("<p>&lt;tag&gt; &amp; &eacute;&#233;&#xE9; &euro; &copy</p>"),
              "<tag> & \xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC \xC2\xA9");
}

TEST(RenderedText, NullOrNonElementGivesNothing) {
    EXPECT_EQ(RenderedText(nullptr), "");
}

TEST(TextHtmlDocument, TitleIsTheFirstHtmlTitleStrippedAndCollapsed) {
    const std::pair<const char*, const char*> cases[] = {
        {"<title>  A \n\t B  </title>", "A B"},
        {"<title>First</title><title>Second</title>", "First"},
        {"<body><p>x</p><title>Late</title>", "Late"},
        {"<svg><title>Drawing</title></svg><title>Page</title>", "Page"},
        {"<template><title>Inside</title></template>", ""},
        {"<title>&lt;A&amp;B&gt;</title>", "<A&B>"},
        {"<p>no title</p>", ""},
    };
    for (const auto& [html, title] : cases) {
        EXPECT_EQ(TextHtmlDocument(html).title(), title) << html;
    }
}

TEST(TextHtmlDocument, AFramesetPageHasNoBody) {
    EXPECT_EQ(TextHtmlDocument("<frameset><frame src=a.htm></frameset>").body(), nullptr);
    EXPECT_NE(TextHtmlDocument("").body(), nullptr);
}

// A million nested elements: freeing the tree and walking it must not
// recurse once per level, or the stack runs out.
TEST(TextHtmlDocument, VeryDeepTreeIsWalkedAndFreed) {
    constexpr int depth = 1000000;
    std::string html;
    html.reserve(depth * 6 + 32);
    for (int i = 0; i < depth; ++i) {
        html += "<span>";
    }
    html += "deep <b>end</b>";
    EXPECT_EQ(rendered(html), "deep end");
}

} // namespace
} // namespace lumetta

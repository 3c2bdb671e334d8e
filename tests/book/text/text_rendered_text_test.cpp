/*
 * Checks the text that RenderedText makes from a parsed page, and the title and body that
 * TextHtmlDocument finds in it. Most cases go through one helper, which parses the page, walks its
 * body and, where DirectPageText can read the same page without a tree, requires both ways to
 * agree. The cases cover line breaks, tables, white space, hidden content and damaged references.
 * The last tests turn to the document itself: pages without a body, parses stopped by their budget
 * and extremely deep trees.
 */
#include "book/text/text_rendered_text.h"

#include "book/text/text_direct_render.h"
#include "book/text/text_html_document.h"
#include "html/charset_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumetta {
namespace {

// The rendered text of the page's tree; where the page can be read without
// the tree, that reading must give the same text and title.
std::string rendered(std::string_view html) {
    // The document has to stay alive during the walk, because body() points into its tree.
    const TextHtmlDocument document(html);
    std::string text = RenderedText(document.body());
    // An empty optional means the page cannot be read without the tree, and then only the tree's
    // text is checked. Otherwise each case tests both readings, and a mismatch is reported with
    // the page's source.
    if (const std::optional<DirectText> direct = DirectPageText(html)) {
        EXPECT_EQ(direct->text, text) << "read directly: " << html;
        EXPECT_EQ(direct->title, document.title()) << "read directly: " << html;
    }
    return text;
}

struct RenderCase {
    const char* name;
    const char* html;
    const char* text;
};

TEST(RenderedText, BlocksParagraphsAndBreaks) {
    // A block does not write its breaks at once but owes them until the next text, and the largest
    // debt wins. A paragraph owes two and a div one, so between x and y, where a paragraph and
    // several divs meet, there are two breaks, not their sum. Debts before the first text and
    // after the last are dropped. A br is a real line break instead: it counts even at the start,
    // and after a paragraph it makes three.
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
    // Tabs stand between cells, so three cells give two tabs even if the outer ones are empty. In
    // the nested table, the break owed after i3 is written before the outer row's tab, which is
    // why y follows a line break and then a tab.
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
    // A blank counts as pending until text follows, so "a<span> </span> <i> b</i>" gives one blank
    // although three elements contribute to it. Tab, carriage return, line feed and form feed all
    // collapse the same way, but a no-break space is ordinary text. In pre, trailing blanks
    // survive in front of the break owed at its end.
    const RenderCase cases[] = {
        {"runs collapse, ends are trimmed", "  a \n\t b  <b> c </b> d  ", "a b c d"},
        {"collapse crosses inline elements", "a<span> </span> <i> b</i>", "a b"},
        {"no blank where inline elements touch", "a<b>b</b>c", "abc"},
        {"long runs, white space of every kind after them",
         "abcdefghijklmnopqrstuvwxyz0123\tnext\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\r\nend0123456789abcdefghij\fz0123456789abcdefghijklmn  ",
         "abcdefghijklmnopqrstuvwxyz0123 next\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9 end0123456789abcdefghij z0123456789abcdefghijklmn"},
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
    // Leaving an element out does not remove the blanks around it: in "c <span hidden>d</span>e"
    // the blank before the span stays and gives "c e".
    const RenderCase cases[] = {
        {"head, scripts and styles",
         "<head><title>T</title><style>p{}</style><script>h()</script></head>"
         "<body><style>s{}</style>a<script>var x = '<b>x</b>';</script>b",
         "ab"},
        {"noscript and template", "a<noscript>n</noscript><template><p>t</p></template>b", "ab"},
        {"hidden elements with all they hold",
         "<p>a</p><div hidden><p>b</p></div><p>c <span hidden>d</span>e</p>", "a\n\nc e"},
        {"form fields, images and media",
         "a<input value=v><select><option>o</select><img alt=i>"
         "<video>v</video><iframe>f</iframe>b",
         "ab"},
        {"svg shows its text but not its title", "<svg><title>t</title><text>s</text></svg>", "s"},
        {"comments", "a<!-- c -->b", "ab"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

// What an inline style or the markup hides is left out, as a browser shows
// nothing of it.
TEST(RenderedText, LeavesOutWhatStylesAndDetailsHide) {
    // The two ways of hiding differ in what they leave behind. An element with display:none owes
    // no breaks, so the texts around it join as "ad" or "ab". With visibility:hidden the paragraph
    // still owes its two breaks although its text is gone, which gives "a\n\ne", and a descendant
    // may turn itself visible again. Style text inside a comment or a quoted string is no
    // declaration, so c and d are shown.
    const RenderCase cases[] = {
        {"hidden attribute", "a<div hidden>b</div><p hidden=until-found>c</p>d", "ad"},
        {"an inline display overrides hidden", "<div hidden style='display:block'>a</div>b",
         "a\nb"},
        {"display:none, any spacing and case",
         "a<span style=\"display:none\">1</span><div style=' DISPLAY : None ; color:red'>2</div>"
         "<p style=\"color: red;display:none!important\">3</p><b style='display: none "
         "!IMPORTANT'>4</b>b",
         "ab"},
        {"a later declaration wins unless only the earlier is important",
         "<i style='display:none;display:inline'>a</i><i style='display:none !important; "
         "display:inline'>b</i><i style='/* display:none */ color:red'>c</i>"
         "<i style=\"font-family:'x;display:none'\">d</i>",
         "acd"},
        {"display:none hides what it holds, whatever that says",
         "<div style=display:none><p style='display:block'>a</p></div>b", "b"},
        {"visibility:hidden hides the text but keeps the place",
         "a<div style='visibility:hidden'>b<p>c</p></div><span style=\"visibility: collapse\">d"
         "</span>e",
         "a\n\ne"},
        {"an element made visible inside a hidden one shows",
         "<div style='visibility:hidden'>a <span style='visibility:visible'>b</span></div>", "b"},
        {"closed details show their first summary only",
         "<details><summary>More</summary><p>hidden</p>text<summary>second</summary></details>x",
         "More\nx"},
        {"open details show everything",
         "<details open><summary>More</summary><p>shown</p></details>", "More\n\nshown"},
        {"closed details without a summary", "a<details><p>hidden</p></details>b", "a\nb"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

// Preformatted elements and inline white-space styles keep what they keep.
TEST(RenderedText, WhiteSpaceStyles) {
    // The style nearest to the text decides, not the element's name: inside pre, a span set to
    // normal turns "b   c" into "b c" while the double blanks outside it stay. With pre-line the
    // line break survives, but the blanks on both sides of it go, so "two  \n   three" becomes
    // "two\nthree".
    const RenderCase cases[] = {
        {"pre", "<pre>a  b\n  c</pre>", "a  b\n  c"},
        {"textarea", "x<textarea>\nline 1\n  line  2</textarea>", "x\nline 1\n  line  2"},
        {"listing and plaintext", "<listing>a  b</listing><plaintext>c\n  d", "a  b\nc\n  d"},
        {"white-space:pre", "<div style='white-space:pre'>a  b\n c</div>", "a  b\n c"},
        {"white-space: pre-wrap, inherited",
         "<div style='White-Space: Pre-Wrap'><b>a  b</b>\n c</div>", "a  b\n c"},
        {"pre-line keeps line breaks, collapses blanks",
         "<p style='white-space:pre-line'>one   two  \n   three\tfour</p>", "one two\nthree four"},
        {"white-space:normal inside pre collapses",
         "<pre>a  <span style='white-space:normal'>b   c"
         "</span>  d</pre>",
         "a  b c  d"},
        {"nowrap collapses", "<span style='white-space:nowrap'>a   b</span>", "a b"},
    };
    for (const RenderCase& c : cases) {
        EXPECT_EQ(rendered(c.html), c.text) << c.name;
    }
}

TEST(RenderedText, CharacterReferencesAreDecoded) {
    // The last reference has no ";" and is still decoded, since copy is one of the names that may
    // omit it.
    EXPECT_EQ(rendered("<p>&lt;tag&gt; &amp; &eacute;&#233;&#xE9; &euro; &copy</p>"),
              "<tag> & \xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC \xC2\xA9");
}

// The parser writes a numeric reference whose value overflows its integer
// as bytes that are no UTF-8; text and title get U+FFFD in their place, as a
// browser shows a reference beyond U+10FFFF.
TEST(RenderedText, OverflowingReferencesGiveValidText) {
    // Sixty hex digits, far more than a 64-bit integer can hold.
    const std::string reference = "&#x41" + std::string(58, 'd') + ";";
    const std::string text = rendered("<p>a" + reference + "b</p>");
    EXPECT_TRUE(IsValidUtf8(text)) << text;
    // Only the start and the end are fixed, so the test does not depend on how many replacement
    // characters the overflow leaves between them.
    EXPECT_TRUE(text.starts_with("a\xEF\xBF\xBD")) << text;
    EXPECT_TRUE(text.ends_with("b")) << text;
    // The title is read separately from the body's text, so it needs its own check with the same
    // reference.
    const std::string title = TextHtmlDocument("<title>t" + reference + "</title>").title();
    EXPECT_TRUE(IsValidUtf8(title)) << title;
    EXPECT_TRUE(title.starts_with("t\xEF\xBF\xBD")) << title;
}

TEST(RenderedText, NullOrNonElementGivesNothing) {
    // A frameset page or an abandoned parse hands over exactly this null body, so callers need no
    // test of their own before rendering.
    EXPECT_EQ(RenderedText(nullptr), "");
}

TEST(TextHtmlDocument, TitleIsTheFirstHtmlTitleStrippedAndCollapsed) {
    // The search is not limited to the head: a title after a paragraph in the body still counts.
    // Titles of svg drawings are passed over in favour of the page's own, and the content of a
    // template is not searched, which leaves the title empty.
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
    // HTML parsing supplies a body even for empty input, so an empty page can be told from a
    // frameset by its body.
    EXPECT_NE(TextHtmlDocument("").body(), nullptr);
}

// A million nested elements: freeing the tree and walking it must not
// recurse once per level, or the stack runs out.
// A parse that runs out of its budget is abandoned: the document has no
// body and no title, and nothing of it is left behind.
TEST(TextHtmlDocument, AParseOverItsBudgetIsAbandoned) {
    // The title comes first, so it has been read long before the memory runs out; its absence
    // below shows that no partial result gets through.
    std::string html = "<title>T</title>";
    for (int i = 0; i < 2000; ++i) {
        html += "<p>paragraph</p>";
    }
    // Each entry exhausts one limit and leaves the other at its default. The paragraphs alone are
    // 32,000 bytes of source, well over 4096 bytes of memory, and a time limit of minus one
    // millisecond has passed before the parse begins.
    const std::pair<const char*, ParseBudget> budgets[] = {
        {"memory", {4096, MAX_TEXT_PARSE_TIME}},
        {"time", {MAX_TEXT_PARSE_BYTES, std::chrono::milliseconds(-1)}},
    };
    for (const auto& [name, budget] : budgets) {
        const TextHtmlDocument spent(html, budget);
        // A missing body alone would not tell an abandoned parse from a frameset page; parsed()
        // does.
        EXPECT_FALSE(spent.parsed()) << name;
        EXPECT_EQ(spent.body(), nullptr) << name;
        EXPECT_EQ(spent.title(), "") << name;
    }
    // The parser is none the worse for it.
    const TextHtmlDocument whole(html);
    // The same page under the default budget, which shows that the budgets made the difference and
    // not the markup.
    EXPECT_TRUE(whole.parsed());
    EXPECT_EQ(whole.title(), "T");
    EXPECT_NE(whole.body(), nullptr);
}

TEST(TextHtmlDocument, VeryDeepTreeIsWalkedAndFreed) {
    constexpr int depth = 1000000;
    std::string html;
    // Six bytes for each <span> and some room for the closing text, so the string does not have to
    // grow while it is filled.
    html.reserve(depth * 6 + 32);
    for (int i = 0; i < depth; ++i) {
        html += "<span>";
    }
    html += "deep <b>end</b>";
    // The text at the very bottom proves that the walk got there. The tree must also fit the
    // default budget, because an abandoned parse would have no body and render as an empty string.
    EXPECT_EQ(rendered(html), "deep end");
}

} // namespace
} // namespace lumetta

/*
 * Checks the reading of a page's title and text without a tree against the same two strings taken
 * from the parsed tree. The direct reader may decline a page by returning nothing, but what it
 * does return must equal the tree's result. `agreesWithTree` makes that comparison and reports
 * whether the reader took the page, and the tests build on it. One puts many tags into many
 * contexts, the others use fixed pages, character references and titles. Expected texts are not
 * written down here: the tree is the measure, so a change in how it renders text moves the
 * expectation too.
 */
#include "book/text/text_direct_render.h"

#include "book/text/text_html_document.h"
#include "book/text/text_rendered_text.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <optional>
#include <string>
#include <vector>

namespace lumetta {
namespace {

// The tree's side of the comparison, with the two values that `DirectText` is checked for.
struct TreeText {
    std::string title;
    std::string text;
};

// `document` is gone when this returns, so the result holds strings of its own and nothing that
// points into the tree.
TreeText treeText(const std::string& html) {
    const TextHtmlDocument document(html);
    return {document.title(), RenderedText(document.body())};
}

// True when `html` was read directly; a direct reading must agree with the
// tree's.
bool agreesWithTree(const std::string& html) {
    const std::optional<DirectText> direct = DirectPageText(html);
    // Declining is no failure here. A caller that needs the page to be read directly has to check
    // the returned value.
    if (!direct) {
        return false;
    }
    const TreeText tree = treeText(html);
    // A mismatch is reported here and the function still returns true, so the result says which
    // way the page was read and not whether the texts were equal. The page is added to the message
    // because many pages are put together at run time.
    EXPECT_EQ(direct->text, tree.text) << html;
    EXPECT_EQ(direct->title, tree.title) << html;
    return true;
}

// The search goes on behind the inserted text, so a replacement that contains `from` itself is not
// replaced again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Every tag the parser knows (and one it does not) in contexts where the
// parser's rules for it differ: closing paragraphs, list items and cells,
// inside and outside tables, formatting elements, selects, the head, hidden
// content, stray end tags. Whatever is read directly must come out as the
// tree renders it.
TEST(DirectPageText, AgreesWithTheTreeForEveryTagInEveryContext) {
    // Each capital `T` stands for the tag name, in start and end tags alike: with `b`,
    // `<p>a<T>b</T>c</p>d` becomes `<p>a<b>b</b>c</p>d`. A new context must therefore have no
    // other capital `T`, in its text or elsewhere. The letters around the tags show in the result
    // where text was lost, moved or put on another line.
    const std::vector<std::string> contexts = {
        "<p>a<T>b</T>c</p>d",
        "<p>a<T>b<p>c",
        "<div>a<T>b</div>c",
        "<ul><li>a<T>b<li>c</ul>d",
        "<dl><dt>a<T>b<dd>c<dt>d</dl>e",
        "<h1>a<T>b<h2>c</h2>d",
        "<table><tr><td>a<T>b<td>c</table>d",
        "<table><T>b</T><tr><td>c</table>d",
        "<table><caption>a<T>b</caption><tr><td>c</table>d",
        "<span>a<T>b</span>c</T>d",
        "<b>a<T>b</b>c",
        "<T>a<b>b</T>c</b>d",
        "<em>a</T>b</em>c",
        "<select><option>a<T>b</select>c",
        "<head><title>t</title><T>a</head><body>b",
        "<T>x<title>t</title>y",
        "<T hidden>a</T>b<T style=\"display:none\">c</T>d",
        "<pre><T>\na</T>\nb</pre>",
        "<form><T>a<form>b</form>c</form>d",
        "<div>a<form><T>b</T>\n</form>\nc</div>",
        "<pre><form><T>a</T>\n</form>b</pre>",
        "<div style=\"white-space:pre\"><form><T>a</T> </form>b</div>",
        "<details><T>a</T><summary>s</summary>b</details>c",
        "<button>a<T>b</button>c",
        "<T>a<table><tr><td>b</table>c",
        "<a href=x>a<T>b<a>c</a>d",
        "<T>a</p>b<br>c</br>d",
        "<p>a<svg><T>b</T>c</svg>d",
        "<svg><g><T/>x<T>y</g></svg>z",
        "<svg><title>t<T>u</title></svg>v",
        "<head><noscript><T>a</noscript></head><body>b",
        "<div>x<form><T>a</T>b</form>c</div>",
        "<p>a<template><T>b</T><template><T>c</template>d</template>e",
        "<p>a<template><svg><T>b</T></svg>c<T/>d</template>e<T>f",
        "<table><template><T>a</T></template><tr><td>b</table>c",
        "<div>x<form hidden><T>a</T> </form>c</div>",
        "<pre><form><T>\na</form>\nb</pre>",
    };
    std::vector<std::string> tags;
    // The names come from the parser's own list, so a tag it gains is covered without a change
    // here. `GUMBO_TAG_UNKNOWN` ends the loop and is not a name to test; `x-unknown` below takes
    // its place.
    for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) {
        tags.emplace_back(gumbo_normalized_tagname(static_cast<GumboTag>(tag)));
    }
    tags.emplace_back("x-unknown");
    std::size_t direct = 0;
    for (const std::string& context : contexts) {
        for (const std::string& tag : tags) {
            // Works on a copy, as `replaceAll` changes its argument and the context is needed
            // again for the next tag.
            std::string html = context;
            replaceAll(html, "T", tag);
            // The texts are compared inside the call; only the number of pages read directly is
            // kept for the check at the end.
            direct += agreesWithTree(html) ? 1 : 0;
        }
    }
    // Most of these are ordinary markup: a reader that gave up on all of
    // them would make this test empty.
    EXPECT_GT(direct, contexts.size() * tags.size() / 2);
}

// `direct` is the result expected from `agreesWithTree`. A row with false only says that the
// reader must decline; its text is not compared.
struct ReadCase {
    const char* name;
    const char* html;
    bool direct; // read without the tree
};

TEST(DirectPageText, ReadsOrdinaryPagesAndLeavesRepairsToTheTree) {
    // The rows with false need repairs that change the tree. In `<p><b>x</p>y` the parser opens
    // the `<b>` again for `y`; in `<table><tr>x<td>y</table>` it moves `x` in front of the table;
    // and whether a table closes an open paragraph depends on the document type. A row with true
    // must be read directly and also match the tree.
    const ReadCase cases[] = {
        {"a whole page",
         "<!DOCTYPE html><html><head><title>T</title></head><body><p>x</p></body></html>", true},
        {"an xml declaration and comments",
         "<?xml version=\"1.0\"?><!-- a --><html><!----><body>a<!-- b -- c -->b<!--->c", true},
        {"no html, head or body tags", "<title>T</title>text<p>more", true},
        {"text in the head starts the body", "<head><meta charset=utf-8>  x<title>T</title>", true},
        {"end tags that may be left out", "<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl><p>x<p>y", true},
        {"tables with implied sections and rows",
         "<table>\n<col><colgroup><col></colgroup><tr><th>h<td>c\n<tbody><tr><td>d</table>", true},
        {"a table in a table's cell", "<table><tr><td><table><td>i</table>o</table>", true},
        {"a formatting element ended by its cell", "<table><tr><td><b>x<td>y</table>z", true},
        {"stray end tags are ignored", "</span><div>a</em></div>b</table>", true},
        {"raw text holds what looks like tags",
         "<script>if (a</b) document.write('</p>')</script><style>p>i{}</style><xmp><b></xmp>x",
         true},
        {"an old-style script comment", "<script><!--\nx = '</scr' + 'ipt>';\n//--></script>a",
         true},
        {"a textarea decodes references", "<textarea>\n&lt;b&gt;</textarea>", true},
        {"text right before a form's end goes after the form",
         "<div>x<form hidden>a</form>b<form hidden><p>c</p> </form>d<form hidden>e<!---->"
         "</form>f<form>g<p>h</form>i</div>",
         true},
        {"a formatting element closed by a paragraph's end", "<p><b>x</p>y", false},
        {"misnested formatting", "<b><i>x</b>y</i>", false},
        {"text in a table outside its cells", "<table><tr>x<td>y</table>", false},
        {"a table in a paragraph (quirks mode decides)", "<p>a<table><tr><td>b</table>", false},
        {"svg with text, titles and self-closing elements",
         "<p>a<svg viewBox=\"0 0 1 1\"><title>icon</title><path d=\"M0\"/><g><text>b</text></g>"
         "<script>if (a &lt; b) x()</script></svg>c",
         true},
        {"a style sheet link in a noscript in the head",
         "<head><noscript><link rel=stylesheet href=a.css><style>p{}</style></noscript>"
         "<title>T</title></head><body>b",
         true},
        {"HTML inside svg", "<svg><p>a</p></svg>", false},
        {"MathML", "<p>a<math><mi>x</mi></math>", false},
        {"a frameset", "<frameset><frame src=a></frameset>", false},
        {"a template's content is not shown, its title does not count",
         "<template><title>no</title><p>x<template><script>'</template>'</script></template>"
         "</template>y<title>T</title>",
         true},
        {"svg in a template, where style holds markup",
         "<template><svg><style><g/></style><path/></svg></template>y", true},
        {"HTML in svg in a template", "<template><svg><p>x</svg></template>y", false},
        {"a second body tag with attributes", "<body>a<body hidden>b", false},
        {"a tag the page ends in is dropped", "<p>a<b class=", true},
        {"an end tag the page ends in is dropped", "<title>T</title  x<p>a</p", true},
        {"a raw text end tag the page ends in", "<title>T</title x", true},
        {"an end tag of an unknown name closing an element of another one", "<x-a hidden>a</x-b>b",
         false},
        {"an end tag of an unknown name closing its element", "<x-a hidden>a</x-a>b", true},
        {"a control character the parser replaces", "<p>a\x01z", false},
        {"a control character after a long run", "<p>0123456789abcdefghij\x1Fklmnopqr</p>", false},
        {"a delete after a long run", "<p>0123456789abcdefghij\x7Fklmnopqr</p>", false},
        {"tabs and line feeds in long runs", "<p>0123456789\tabcdefghij\nklmnopqr\f</p>", true},
        {"a reference without its semicolon", "<p>&copy 2024", false},
        {"a reference name only the parser's table knows", "<p>&check;", false},
        {"a script comment holding a script", "<script><!--<script></script>x</script>y", false},
    };
    for (const ReadCase& c : cases) {
        const std::string html = c.html;
        // Fails in both directions: when the reader declines a page it should take, and when it
        // takes one it should leave to the tree, even if the text happens to be right.
        EXPECT_EQ(agreesWithTree(html), c.direct) << c.name;
    }
}

TEST(DirectPageText, CharacterReferencesAsTheParserDecodesThem) {
    // Besides plain names, the list has references without a semicolon, without digits, and with
    // numbers that are no valid character, such as the surrogate `&#xD800;` and `&#x110000;`, one
    // past the last code point. `&#99999999999;` does not fit into 32 bits. HTML reads `&#128;` as
    // the euro sign, not as character 128.
    std::vector<std::string> references = {
        "&amp;",
        "&lt;x",
        "&gt;",
        "&quot;",
        "&apos;",
        "&nbsp;",
        "&eacute;",
        "&Eacute;",
        "&euro;",
        "&hellip;",
        "&rarr;",
        "&lang;",
        "&rang;",
        "&thetasym;",
        "&upsih;",
        "&piv;",
        "&AMP;",
        "&ampx",
        "&amp",
        "&notit;",
        "&noti",
        "&b=2",
        "&x;",
        "& ",
        "&&",
        "&#",
        "&#x;",
        "&#65;",
        "&#x41;",
        "&#X41;",
        "&#0065;",
        "&#65",
        "&#0;",
        "&#13;",
        "&#128;",
        "&#x9F;",
        "&#xD800;",
        "&#xFFFE;",
        "&#x10FFFF;",
        "&#x110000;",
        "&#99999999999;",
        "&#9;",
        "&#10;",
        "&#1;",
    };
    // Every Latin-1 name, as numbers too.
    for (int c = 0xA0; c <= 0xFF; ++c) {
        // Adds the decimal forms from `&#160;` to `&#255;`, 96 in all.
        references.push_back("&#" + std::to_string(c) + ";");
    }
    for (const std::string& reference : references) {
        // The result is not checked, so the reader may decline any of these; only a wrong decoding
        // fails. The brackets keep a decoded blank or line break away from the ends of the text,
        // where trimming could hide it. The reference stands in the title as well, so both strings
        // are compared.
        agreesWithTree("<p>[" + reference + "]</p><title>[" + reference + "]</title>");
    }
    // This one must be read directly, so the test cannot pass with a reader that declines all
    // references. The first three are the same letter, as hexadecimal E9 is 233, and the bare `&`
    // in `AT&T` and `a & b` must not send the page to the tree.
    EXPECT_TRUE(agreesWithTree("<p>&eacute;&#233;&#xE9; &amp;&lt;&gt; AT&T a & b</p>"));
}

TEST(DirectPageText, TitleIsTheFirstTitleInTreeOrder) {
    // The rows name no expected title, since `agreesWithTree` takes it from the tree. A title
    // element holds only text, so `<b>` inside it is no tag, and without an end tag it takes in
    // the rest of the page.
    const ReadCase cases[] = {
        {"in the head", "<head><title>  A \n b </title><title>second</title></head>", true},
        {"after the head", "<head></head><title>late</title><p>x", true},
        {"in the body", "<p>x<title>in body</title>y", true},
        {"empty", "<title></title><p>x", true},
        {"none", "<p>x", true},
        {"references", "<title>a &amp; b</title>", true},
        {"an end tag in the title is text", "<title>a<b>c</b></title>", true},
        {"no end tag: the rest of the page", "<title>a<p>b", true},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(agreesWithTree(c.html), c.direct) << c.name;
    }
}

} // namespace
} // namespace lumetta

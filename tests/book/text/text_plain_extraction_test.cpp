/*
 * Checks the reading of a page's text straight from its markup and the decoding of character
 * references it depends on. PlainTextOfPage returns title and text separately, with blocks turned
 * into line breaks and cells into tabs. DecodeCharacterReference handles one reference at the
 * start of its input, appends the character and returns how much of the input it used.
 */
#include "book/text/text_plain_extraction.h"

#include "book/text/text_character_references.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetta {
namespace {

TEST(PlainTextOfPage, TextWithoutTagsInLinesOfBlocks) {
    struct Case {
        const char* name;
        std::string html;
        const char* title;
        const char* text;
    };
    // An element left open at the end of the page takes the rest with it: a script hides it, while
    // a title claims it, tags included, as "b <p>c". Text in xmp and plaintext is taken literally,
    // so &amp; stays as written, whereas a textarea keeps its blanks but has its references
    // decoded.
    const Case cases[] = {
        {"title apart, paragraphs", "<title> T &amp;\n U </title><p>a &lt; b</p><p>c</p>", "T & U",
         "a < b\n\nc"},
        {"blocks and breaks", "<div>a</div><div>b<br>c</div> d <h1>e</h1>", "", "a\nb\nc\nd\ne"},
        {"white space collapses", "  a \n\t b  <span> c </span>", "", "a b c"},
        {"table rows and cells", "<table><tr><td>1</td><td>2</td></tr><tr><th>3<td>4</table>after",
         "", "1\t2\n3\t4\nafter"},
        {"what is not shown",
         "<p>a<script>x<y</script>b<style>p{}</style>c<select><option>o"
         "</select>d<noscript>n</noscript>e</p>",
         "", "abcde"},
        {"preformatted text", "<pre>a  b\n c</pre><xmp><i>&amp;</i></xmp>", "",
         "a  b\n c\n<i>&amp;</i>"},
        {"comments, doctypes, quoted >",
         "<!DOCTYPE html>a<!-- <p>x --> b<i title='x>y'>c</i><!-->d<?pi?>e</ >f", "", "a bcdef"},
        {"a lone < is text", "a < b <3", "", "a < b <3"},
        {"a tag the page ends in", "a<p class=\"b", "", "a"},
        {"a script never closed hides the rest", "<p>a<script>x <p>b", "", "a"},
        {"a title never closed is the rest", "<p>a<title>b <p>c", "b <p>c", "a"},
        {"textarea text", "<textarea>x &amp;  y</textarea>", "", "x &  y"},
        {"plaintext", "a<plaintext><b>&amp;", "", "a\n<b>&amp;"},
    };
    for (const Case& c : cases) {
        const PlainPageText page = PlainTextOfPage(c.html);
        EXPECT_EQ(page.title, c.title) << c.name;
        EXPECT_EQ(page.text, c.text) << c.name;
    }
}

TEST(DecodeCharacterReference, NumericAndNamedReferencesAsBrowsersReadThem) {
    struct Case {
        const char* text;
        const char* decoded;
        // Bytes of input used, with the ";" counted when it belongs to the reference. For
        // "&notit;" that is 4, which leaves "it;" to be read as text. Zero means there is no
        // reference and the output stays as it was.
        std::size_t length;
    };
    const Case cases[] = {
        {"&amp;x", "&", 5},
        {"&eacute;", "é", 8},
        {"&Alpha;", "Α", 7},
        {"&hellip;", "…", 8},
        {"&apos;", "'", 6},
        {"&copy 2024", "©", 5}, // Latin-1 names need no ";"
        {"&notin;", "∉", 7},    // the whole name when ";" follows
        {"&notit;", "¬", 4},    // else the longest name that needs none
        {"&hellip", "", 0},     // other names need their ";"
        {"&foo;", "", 0},
        {"&", "", 0},
        {"&#233;", "é", 6},
        {"&#xE9;", "é", 6},
        {"&#XE9", "é", 5},
        {"&#128;", "€", 6},        // windows-1252 at 0x80..0x9F
        {"&#129;", "\xC2\x81", 6}, // where windows-1252 has nothing
        {"&#0;", "\xEF\xBF\xBD", 4},
        {"&#xD800;", "\xEF\xBF\xBD", 8},
        {"&#99999999999999999999;", "\xEF\xBF\xBD", 23},
        {"&#;", "", 0},
        {"&#x;", "", 0},
    };
    for (const Case& c : cases) {
        // The output starts with a character of its own, so the check also shows that decoding
        // appends and that a failed decode adds nothing.
        std::string out = "<";
        EXPECT_EQ(DecodeCharacterReference(c.text, out), c.length) << c.text;
        EXPECT_EQ(out, std::string("<") + c.decoded) << c.text;
    }
}

} // namespace
} // namespace lumetta

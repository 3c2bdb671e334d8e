/*
 * Pins down GuardMarkup, which takes raw HTML and gives back either the page with excess tags and
 * attributes cut out, or no value when the page is refused. The first tests compare the exact
 * bytes that remain; the later ones ask only whether a page is refused for the elements a parser
 * would build from it. Small caps bring the limits within reach of short strings, and large
 * generated pages try the default caps.
 */
#include "book/text/text_markup_guard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace lumetta {
namespace {

struct GuardCase {
    const char* name;
    MarkupCaps caps;
    const char* html;
    const char* guarded;
};

TEST(GuardMarkup, DropsTagsNestedTooDeepAndAttributesOverTheCap) {
    // The two numbers are the nesting cap and the attribute cap. With {2, 8} the third div and the
    // b inside it lie too deep, so both lose their start and end tags while their text stays: "xy"
    // ends up in the second div. In the next case the dropped b still counts as open, and the end
    // tag of the div closes it and the span, so i and u start again at the top and are kept.
    const GuardCase cases[] = {
        {"within the caps",
         {2, 2},
         "<div a=1 b=2><span>x</span></div>",
         "<div a=1 b=2><span>x</span></div>"},
        {"deeper start tags go with their end tags",
         {2, 8},
         "<div><div><div><b>x</b></div>y</div></div>",
         "<div><div>xy</div></div>"},
        {"an end tag closes what was opened after its element",
         {2, 8},
         "<div><span><b></div><i>x</i><u>y</u>",
         "<div><span></div><i>x</i><u>y</u>"},
        {"an end tag with nothing to close closes nothing",
         {2, 8},
         "<div></span><span><i>x</i></span></div>",
         "<div></span><span>x</span></div>"},
        {"void elements and those that close their own kind open nothing",
         {1, 8},
         "<div><p>a<br><p>b<li>c<img src=x><a href=y>d<a>e</div>",
         "<div><p>a<br><p>b<li>c<img src=x><a href=y>d<a>e</div>"},
        {"a self-closing tag opens in HTML", {2, 8}, "<div/><div/><div/>x", "<div/><div/>x"},
        {"but not in svg",
         {2, 8},
         "<svg><g/><g/><g/><text>t</text></svg>",
         "<svg><g/><g/><g/><text>t</text></svg>"},
        {"raw text is not read as tags",
         {1, 8},
         "<div><script>if (a<b) w('<div><div>')</script><title><i></title><i>x</i></div>",
         "<div><script>if (a<b) w('<div><div>')</script><title><i></title>x</div>"},
        {"comments are not read as tags",
         {1, 8},
         "<div><!-- <div><div> --><i>x</i></div>",
         "<div><!-- <div><div> -->x</div>"},
        {"attributes over the cap are cut, quoted > included",
         {8, 2},
         "<p a=1 b='2 > 3' c=\"4\" d>x</p>",
         "<p a=1 b='2 > 3' >x</p>"},
        {"end tags are cut too", {8, 1}, "<p>x</p a b c>", "<p>x</p a >"},
        {"a tag the page ends in goes", {1, 8}, "<div><i a='x>", "<div>"},
    };
    for (const GuardCase& c : cases) {
        // The result is an optional, so a page refused by mistake also fails here: an empty
        // optional equals no string.
        EXPECT_EQ(GuardMarkup(c.html, c.caps), c.guarded) << c.name;
    }
}

TEST(GuardMarkup, LeavesAnOrdinaryPageAsItIs) {
    std::ifstream file(LUMETTA_TEST_FIXTURES "/text/cp1251_page.html", std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(file), {}};
    // A fixture that could not be opened reads as an empty string, and the comparison below would
    // then prove nothing.
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(GuardMarkup(page), page);
}

TEST(GuardMarkup, DefaultCapsKeepTheNamedLimits) {
    std::string deep;
    // Ten more than the cap, so the count below shows that exactly the surplus was removed and the
    // page was not refused.
    for (std::size_t i = 0; i < MAX_TEXT_NESTING + 10; ++i) {
        deep += "<span>";
    }
    std::string wide = "<p";
    for (std::size_t i = 0; i < MAX_TEXT_TAG_ATTRIBUTES + 10; ++i) {
        wide += " a" + std::to_string(i);
    }
    wide += ">";
    // Counts the places where the part starts. Each generated attribute is a blank, an "a" and a
    // number, so " a" is found once per attribute and nowhere else in the tag.
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    // Both results are dereferenced below, which is undefined for an empty optional, so the test
    // has to stop here on a refusal.
    ASSERT_TRUE(GuardMarkup(deep).has_value());
    ASSERT_TRUE(GuardMarkup(wide).has_value());
    EXPECT_EQ(count(*GuardMarkup(deep), "<span>"), MAX_TEXT_NESTING);
    EXPECT_EQ(count(*GuardMarkup(wide), " a"), MAX_TEXT_TAG_ATTRIBUTES);
}

std::string repeated(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// Pages the parser would blow up are refused; pages that only look alike
// pass. The caps are small here: at most 3 formatting elements, 100 nodes.
TEST(GuardMarkup, RefusesPagesThatMakeTheParserRecreateElements) {
    // Nesting and attributes keep their default caps, so the short pages below can be refused only
    // for formatting elements or nodes.
    const MarkupCaps caps{MAX_TEXT_NESTING, MAX_TEXT_TAG_ATTRIBUTES, 3, 100};
    struct Case {
        const char* name;
        std::string html;
        bool refused;
    };
    // Ten equal font tags pass because HTML keeps at most three identical entries in its list of
    // open formatting elements; different sizes make them distinct, and the fourth exceeds the
    // cap. For the repeats, each round costs a div, a text and three re-created elements, so 30
    // rounds make 150 nodes against a cap of 100. Without the three, 30 rounds make only 60. Sixty
    // spans with their texts make 120 and are refused.
    const Case cases[] = {
        {"three open formatting elements", "<b><i><u>x", false},
        {"four", "<b><i><u><s>x", true},
        {"closed ones leave the list", "<b>1</b><i>2</i><u>3</u><s>4</s>", false},
        {"the fourth of the same tag drops the first", repeated("<font size=2>", 10) + "x", false},
        {"but not when the attributes differ",
         "<font size=1><font size=2><font size=3><font size=4>x", true},
        {"a new link replaces the open one", repeated("<a href=x>", 10) + "x", false},
        {"a table cell takes its entries with it",
         "<table><tr><td><b><i><u></td><td><b><i><u></td></tr></table>", false},
        {"a cell outside a table does not", "<td><b><i><u></td><td><b><i><u></td>", true},
        {"an object's entries go at its end",
         "<object><b><i><u></object><object><b><i><u></object>", false},
        // Each repeat closes the three and the text re-creates them.
        {"elements re-created for every repeat", "<p><b><i><u>" + repeated("<div>x</div>", 30),
         true},
        {"the same repeats without them", "<p>" + repeated("<div>x</div>", 30), false},
        {"too many nodes", repeated("<span>x</span>", 60), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!GuardMarkup(c.html, caps).has_value(), c.refused) << c.name;
    }
}

// The page that once took the parser to 2.8 GB and an abort: 500 open
// formatting elements, then "<div>x</div>" over and over.
TEST(GuardMarkup, RefusesTheFormattingBombWithTheDefaultCaps) {
    const char* tags[] = {"b", "i", "u", "em", "strong", "s", "small", "big", "tt", "code"};
    std::string html = "<p>";
    for (int i = 0; i < 500; ++i) {
        // The running id makes every tag differ from the others of its name, so the rule of three
        // identical entries drops none and all 500 stay open.
        html += std::string("<") + tags[i % 10] + " id=" + std::to_string(i) + ">";
    }
    // Each repeat is 12 bytes, so about 30,000 of them fit, and re-creating 500 elements in each
    // would come to some 15 million.
    while (html.size() < 365 * 1024) {
        html += "<div>x</div>";
    }
    EXPECT_FALSE(GuardMarkup(html).has_value());
    // With the default caps a page of ordinary size and markup passes.
    const std::string ordinary =
        "<p><b>bold</b> <i>it</i> <a href=x>link</a></p>" + repeated("<div><b>x</b></div>", 5000);
    EXPECT_EQ(GuardMarkup(ordinary), ordinary);
}

} // namespace
} // namespace lumetta

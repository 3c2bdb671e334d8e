// The references of style sheets follow the files into the book.
#include "book/epub/epub_css_links.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

// `name` only labels a failure. `written` is the whole style sheet expected back, so text outside
// the references must come out unchanged too.
struct CssCase {
    const char* name;
    const char* css;
    const char* written;
};

const CssCase CASES[] = {
    {"bare url", "a{background:url(i.png)}", "a{background:url(\"B/i.png\")}"},
    {"quoted url with blanks", "a{background:URL( 'i.png' ) no-repeat}",
     "a{background:url(\"B/i.png\") no-repeat}"},
    {"a url the book lacks becomes none", "a{background:url(gone.png) red}",
     "a{background:none red}"},
    {"import with a string", "@import \"s.css\";\np{}", "@import \"B/s.css\";\np{}"},
    {"import the book lacks is dropped", "@import 'gone.css' screen;\np{}", "\np{}"},
    {"import with url()", "@import url(s.css);", "@import url(\"B/s.css\");"},
    {"comments and strings are left alone", "/* url(i.png) */ a::after{content:\"url(i.png)\"}",
     "/* url(i.png) */ a::after{content:\"url(i.png)\"}"},
    {"a word ending in url is no url", "a{--myurl(i.png)}", "a{--myurl(i.png)}"},
    {"an unclosed url is copied", "a{background:url(i.png", "a{background:url(i.png"},
    {"a quote in the new reference is escaped", "a{b:url(q.png)}", "a{b:url(\"B/q\\\".png\")}"},
};

TEST(EpubCssLinks, RewritesEveryReference) {
    // Knows three names and returns nothing for any other. `url(gone.png)` must then turn into
    // `none`, while the `@import` of `gone.css` must vanish together with its media word and its
    // semicolon.
    const CssLinkResolver resolve = [](std::string_view reference) -> std::optional<std::string> {
        if (reference == "i.png" || reference == "s.css") {
            return "B/" + std::string(reference);
        }
        // This path holds a quote, which would end the quoted string early if it were written as
        // it is, so it must come out with a backslash before it.
        if (reference == "q.png") {
            return std::string("B/q\".png");
        }
        return std::nullopt;
    };
    for (const CssCase& row : CASES) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RewriteCssLinks(row.css, resolve), row.written);
    }
}

} // namespace
} // namespace lumetta

#include "html/default_page_names.h"
#include "html/query_folding.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

TEST(StripPercentPairs, RemovesEachPercentWithTheCharacterAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"q=a%20b", "q=a0b"}, {"a%41b%42c", "a1b2c"}, {"ab%c", "ab"}, {"ab%", "ab%"},
        {"x%a%b", "x%b"},     {"%%", "%%"},           {"", ""},       {"abc", "abc"},
        {"%%%%%%", "%"},      {"%a%bcdef", "cdef"},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        StripPercentPairs(text);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(StripPercentPairs, HostileRunOfPercentSignsEnds) {
    std::string text(MAX_FOLDABLE_URL_LENGTH, '%');
    text += "tail";
    StripPercentPairs(text);
    EXPECT_EQ(text, "tail");
}

TEST(FoldQuery, FoldsQueryIntoTheFileName) {
    ReplaceDefaultPageNames();
    const std::pair<const char*, const char*> cases[] = {
        {"http://host/list.asp?id=5", "http://host/id=5list.asp"},
        {"http://host/dir/?p=2", "http://host/dir/p=2default0.html"},
        {"http://host/a.htm#top", "http://host/topa.htm"},
        {"http://host/a.htm", "http://host/a.htm"},
        {"http://host/a.asp?q=a%20b", "http://host/q=a0ba.asp"},
        {"http://host/a.htm?x=1#f", "http://host/x=1#fa.htm"},
        {"https://host/Docs/List.asp?Id=5", "https://host/Docs/Id=5List.asp"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FoldQuery(in), out) << in;
    }
    // The folder URL keeps the name it was given first.
    EXPECT_EQ(FoldQuery("http://host/dir/?p=2"), "http://host/dir/p=2default0.html");
}

} // namespace
} // namespace lumetta

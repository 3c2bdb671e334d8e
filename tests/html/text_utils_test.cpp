#include "html/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumetta {
namespace {

struct FindCase {
    const char* name;
    std::string_view hay;
    std::string_view needle;
    std::size_t from;
    std::size_t expected;
};

constexpr std::size_t npos = std::string_view::npos;

TEST(FindNoCase, Cases) {
    const FindCase cases[] = {
        {"first byte in either case", "<A HREF=x>", "href", 0, 3},
        {"upper-case hit before a lower-case one", "xSRC src", "src", 0, 1},
        {"lower-case hit before an upper-case one", "src SRC", "SRC", 1, 4},
        {"a false start in each case", "hrEx Hre HREF", "href", 0, 9},
        {"non-letter first byte", "a</TITLE>b</title>", "</title>", 2, 10},
        {"needle at the very end", "abcde", "DE", 0, 3},
        {"needle longer than the rest", "abcde", "def", 0, npos},
        {"from past the last candidate", "abcabc", "abc", 4, npos},
        {"from beyond the text", "abc", "a", 7, npos},
        {"from at the hit", "abcabc", "ABC", 3, 3},
        {"empty needle", "abc", "", 0, npos},
        {"bytes above 0x7f are compared as they are", "\xC3\x84h \xC3\xA4h", "\xC3\xA4H", 0, 4},
        {"zero bytes in the text", std::string_view("a\0b\0B", 5), "b", 2, 2},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(findNoCase(c.hay, c.needle, c.from), c.expected) << c.name;
    }
}

// Against the plain definition (the first position at or after `from`
// where the needle matches, ASCII letters in either case) over every start
// and needle of a text with runs of near misses, longer than the blocks the
// search reads at once so that hits fall on every side of a block's edge.
TEST(FindNoCase, AgreesWithThePlainDefinitionEverywhere) {
    const std::string hay = "<a HrEf=x><A href><IMG sRc=\"s\"><hreF><h><H>REF<ahref>src=SRC"
                            "@A`a[b{B hhhhhhhhhhhhhhhhhhhrhref ON onLoad=x onload\xC1\xE1Hr";
    auto plain = [&](std::string_view needle, std::size_t from) {
        for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
            if (equalsNoCase(std::string_view(hay).substr(i, needle.size()), needle)) {
                return i;
            }
        }
        return npos;
    };
    for (std::string_view needle : {"href", "HREF", "src", "<a", "<", "h", "ref>", "=", "x", "`a",
                                    "@a", "[B", "{b", "onload", "\xE1h", "hr"}) {
        for (std::size_t from = 0; from <= hay.size() + 1; ++from) {
            ASSERT_EQ(findNoCase(hay, needle, from), plain(needle, from))
                << needle << " from " << from;
        }
    }
}

} // namespace
} // namespace lumetta

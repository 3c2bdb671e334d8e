#include "book/text/text_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {
namespace {

// Collapsing as its definition says, one character at a time: a run of
// white space becomes one blank, and none is written at the start.
std::string collapsedByDefinition(const std::vector<std::string>& pieces) {
    std::string out;
    bool blank = false;
    for (const std::string& piece : pieces) {
        for (char c : piece) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                blank = !out.empty();
                continue;
            }
            if (blank) {
                out += ' ';
                blank = false;
            }
            out += c;
        }
    }
    return out;
}

// Runs of words with single blanks are written whole; every other kind of
// white space (tabs, line breaks, doubled blanks, blanks at a piece's ends,
// white space at or across the sixteen-byte steps) collapses as the
// definition says. Control characters other than white space are text.
TEST(TextBuilder, CollapsedTextIsCollapsedAsDefined) {
    std::mt19937 random(20261218);
    const std::string alphabet = "ab  \t\n\r\f\x01\xc3\xa9";
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> pieces(1 + random() % 3);
        for (std::string& piece : pieces) {
            const std::size_t length = random() % 70;
            // Mostly words and single blanks, as in real text.
            for (std::size_t i = 0; i < length; ++i) {
                piece += random() % 3 == 0 ? alphabet[random() % alphabet.size()]
                                           : (random() % 5 == 0 ? ' ' : 'w');
            }
        }
        TextBuilder builder;
        for (const std::string& piece : pieces) {
            builder.addText(piece, WhiteSpace::Collapse);
        }
        const std::string got = builder.take();
        const std::string expected = collapsedByDefinition(pieces);
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(TextBuilder, RunsAtTheEdgesOfSixteenByteSteps) {
    // A blank as the last byte of a step, followed by white space or a word.
    for (std::size_t at = 1; at < 40; ++at) {
        for (std::string_view after : {" x", "\nx", "x", " "}) {
            std::string text(at, 'w');
            text += ' ';
            text += after;
            TextBuilder builder;
            builder.addText(text, WhiteSpace::Collapse);
            EXPECT_EQ(builder.take(), collapsedByDefinition({text})) << at << " " << after;
        }
    }
}

} // namespace
} // namespace lumetta

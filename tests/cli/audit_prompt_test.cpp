/*
 * Checks how a typed answer chooses links to drop, first as plain parsing against a table, then
 * through a prompt that reads from a real pipe and prints to a temporary file. The fixture owns
 * the pipe, the output file and the cancel flag, and each test builds its prompt on them.
 * Everything runs on one thread, so input is written, or the flag set, before ask() is called.
 * ask() removes links from the vector it is given.
 */
#include "cli/audit_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetta::cli {
namespace {

struct AnswerCase {
    const char* text;
    // When false, only the parse result is compared, so those rows leave the other fields empty.
    bool readable;
    std::vector<bool> drop; // for 4 links
    bool stop;
};

// Numbers count from 1 and ranges include both ends: " 1 3-4 " sets indexes 0, 2 and 3. An empty
// answer is readable and drops nothing, while "0" and "5" fall just outside 1 to 4.
const AnswerCase ANSWER_CASES[] = {
    {"", true, {false, false, false, false}, false},
    {"2", true, {false, true, false, false}, false},
    {" 1 3-4 ", true, {true, false, true, true}, false},
    {"1,2", true, {true, true, false, false}, false},
    {"all", true, {true, true, true, true}, false},
    {"off", true, {false, false, false, false}, true},
    {"4 off", true, {false, false, false, true}, true},
    {"0", false, {}, false},
    {"5", false, {}, false},
    {"3-2", false, {}, false},
    {"2-", false, {}, false},
    {"drop 2", false, {}, false},
    {"-1", false, {}, false},
};

TEST(CliAuditPrompt, AnswersAreReadOrRefused) {
    for (const AnswerCase& row : ANSWER_CASES) {
        SCOPED_TRACE(row.text);
        AuditAnswer answer;
        ASSERT_EQ(parseAuditAnswer(row.text, 4, answer), row.readable);
        if (row.readable) {
            EXPECT_EQ(answer.drop, row.drop);
            EXPECT_EQ(answer.stopAuditing, row.stop);
        }
    }
}

// A prompt reading from a pipe the test writes to.
class CliAuditPromptTest : public ::testing::Test {
protected:
    CliAuditPromptTest() {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and a
        // constructor cannot do that.
        EXPECT_EQ(::pipe(fds_), 0);
        out_ = std::tmpfile();
    }
    ~CliAuditPromptTest() override {
        ::close(fds_[0]);
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
        }
        std::fclose(out_);
    }
    void type(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void endInput() {
        ::close(fds_[1]);
        // Marks the end as closed so that the destructor does not close the same number again,
        // which might by then belong to another descriptor.
        fds_[1] = -1;
    }
    std::string shown() {
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        // An int, since a char could not tell EOF from a byte of value 0xFF.
        int c = 0;
        while ((c = std::fgetc(out_)) != EOF) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    int fds_[2] = {-1, -1};
    std::FILE* out_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

TEST_F(CliAuditPromptTest, AnUnreadableAnswerIsAskedAgainThenApplied) {
    std::vector<std::string> links{"\x01http://a.test/one.html", "\x01http://a.test/two.html",
                                   "\x02http://a.test/three.html"};
    // With three links "9" is out of range, so the first line is refused and the second is read.
    // It drops 1 and 3, leaving the middle link.
    type("9\n1 3 off\n");
    AuditPrompt prompt(fds_[0], out_, cancelled_);
    EXPECT_TRUE(prompt.ask(links));
    // The depth byte is hidden on screen only; the surviving entry still carries it.
    EXPECT_EQ(links, std::vector<std::string>{"\x01http://a.test/two.html"});
    const std::string text = shown();
    // Listed without the depth byte, and asked a second time.
    EXPECT_NE(text.find("    1  http://a.test/one.html\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_NE(text.find("Please answer with numbers from 1 to 3"), std::string::npos) << text;
}

TEST_F(CliAuditPromptTest, EndOfInputAndCancelKeepEveryLink) {
    const std::vector<std::string> all{"http://a.test/one.html", "http://a.test/two.html"};
    {
        SCOPED_TRACE("end of input, last line without a line break");
        std::vector<std::string> links = all;
        type("2");
        endInput();
        AuditPrompt prompt(fds_[0], out_, cancelled_);
        EXPECT_FALSE(prompt.ask(links));
        EXPECT_EQ(links, std::vector<std::string>{"http://a.test/one.html"});
        // The pipe is now drained and closed, so this second call gets no answer at all and must
        // leave the list whole.
        links = all;
        EXPECT_FALSE(prompt.ask(links));
        EXPECT_EQ(links, all);
    }
    {
        SCOPED_TRACE("cancelled while waiting for an answer");
        // A fresh pipe whose write end stays open gives neither data nor end of input, so only the
        // cancel flag can make ask() return.
        int quiet[2];
        ASSERT_EQ(::pipe(quiet), 0);
        cancelled_ = true;
        std::vector<std::string> links = all;
        AuditPrompt prompt(quiet[0], out_, cancelled_);
        EXPECT_FALSE(prompt.ask(links));
        EXPECT_EQ(links, all);
        ::close(quiet[0]);
        ::close(quiet[1]);
    }
}

} // namespace
} // namespace lumetta::cli

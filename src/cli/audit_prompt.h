// Manual auditing on the console: the page links found in one page are
// listed, and the user says which of them not to follow.
//
// Answers, on one line: numbers and ranges of the links to drop ("2 5-7"),
// "all" to drop every link, "off" to follow the rest without asking again
// for the rest of the run (it may follow a selection: "3 off"), or an empty
// line to keep them all. A line that cannot be read is asked again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta::cli {

struct AuditAnswer {
    std::vector<bool> drop; // one flag per link
    bool stopAuditing = false;
};

// Parses an answer about `count` links; false for an answer that cannot be
// read (an unknown word, a number outside 1..count, a reversed range).
bool parseAuditAnswer(std::string_view text, std::size_t count, AuditAnswer& answer);

// Removes the links the answer drops, keeping the order of the rest.
void applyAuditAnswer(const AuditAnswer& answer, std::vector<std::string>& links);

class AuditPrompt {
public:
    // Reads answers from `input` (a file descriptor, normally standard
    // input) and writes the list and the question to `out`. While a read
    // waits, `cancelled` is checked every POLL_INTERVAL_MS; once it is set
    // the prompt gives up and keeps every link.
    AuditPrompt(int input, std::FILE* out, const std::atomic<bool>& cancelled);

    // Asks about `links` (URL lines: a depth byte may stand in front of a
    // URL); removes what the user drops. True when the user switched
    // auditing off. At the end of the input every link is kept.
    bool ask(std::vector<std::string>& links);

    static constexpr int POLL_INTERVAL_MS = 100;

private:
    // One line without its line break; false at the end of the input or on
    // a cancel.
    bool readLine(std::string& line);

    int input_;
    std::FILE* out_;
    const std::atomic<bool>& cancelled_;
    std::string buffered_; // bytes read past the last line break
    bool ended_ = false;
};

} // namespace lumetta::cli

/*
 * Shows the user a numbered list of page links and removes the ones the typed answer names. The
 * prompt loops over three steps: a line is taken from a byte buffer filled through poll and read,
 * the line is parsed into one drop flag per link plus a stop flag, and the flags are applied to
 * the caller's vector. An unreadable line only leads back to the question. When input ends or a
 * cancel is seen, the vector is left as it was. Bytes read beyond a line break stay in the prompt
 * object, so the same object has to serve successive questions.
 */
#include "cli/audit_prompt.h"

#include "cli/terminal_progress.h"
#include "engine/url_record.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace lumetta::cli {
namespace {

// Longest answer line kept; the rest of a longer line is dropped.
constexpr std::size_t MAX_ANSWER_LENGTH = 4096;

// Turns the 1-based number the user sees into a 0-based index: with count 8, "7" gives 6, while
// "0" and "9" fail. The nine-digit cap keeps the sum below 10^9, so it cannot overflow. index is
// written only on success.
bool parseIndex(std::string_view text, std::size_t count, std::size_t& index) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value < 1 || value > count) {
        return false;
    }
    index = value - 1;
    return true;
}

} // namespace

// Builds the result in a local copy, so answer is unchanged when a word is rejected. Words add up:
// "2 5-7" with count 8 sets flags 1, 4, 5 and 6. An empty line sets no flag and succeeds.
bool parseAuditAnswer(std::string_view text, std::size_t count, AuditAnswer& answer) {
    AuditAnswer parsed;
    parsed.drop.assign(count, false);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t,\r", pos);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = text.find_first_of(" \t,\r", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(start, end - start);
        pos = end;
        if (word == "off") {
            parsed.stopAuditing = true;
            continue;
        }
        if (word == "all") {
            parsed.drop.assign(count, true);
            continue;
        }
        // Splitting at the first dash sends both halves through parseIndex, which refuses empty
        // text and non-digits. "-3", "5-" and "1-2-3" therefore all fail.
        const std::size_t dash = word.find('-');
        std::size_t first = 0;
        std::size_t last = 0;
        if (dash == std::string_view::npos) {
            if (!parseIndex(word, count, first)) {
                return false;
            }
            last = first;
        } else if (!parseIndex(word.substr(0, dash), count, first) ||
                   !parseIndex(word.substr(dash + 1), count, last) || last < first) {
            return false;
        }
        for (std::size_t i = first; i <= last; ++i) {
            parsed.drop[i] = true;
        }
    }
    answer = std::move(parsed);
    return true;
}

void applyAuditAnswer(const AuditAnswer& answer, std::vector<std::string>& links) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < links.size(); ++i) {
        // A link without a flag is kept, so a drop vector shorter than links cannot cause an
        // out-of-range read.
        if (i >= answer.drop.size() || !answer.drop[i]) {
            kept.push_back(std::move(links[i]));
        }
    }
    links = std::move(kept);
}

AuditPrompt::AuditPrompt(int input, std::FILE* out, const std::atomic<bool>& cancelled)
    : input_(input), out_(out), cancelled_(cancelled) {}

bool AuditPrompt::readLine(std::string& line) {
    while (true) {
        // The buffer is searched before the state checks, so lines that have already arrived are
        // still delivered after the end of input or a cancel.
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            line = buffered_.substr(0, std::min(end, MAX_ANSWER_LENGTH));
            buffered_.erase(0, end + 1);
            return true;
        }
        if (ended_ || cancelled_.load()) {
            return false;
        }
        struct pollfd entry {};
        entry.fd = input_;
        entry.events = POLLIN;
        const int ready = ::poll(&entry, 1, POLL_INTERVAL_MS);
        if (ready < 0 && errno != EINTR) {
            ended_ = true;
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        char chunk[512];
        const ssize_t got = ::read(input_, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            ended_ = true;
            // A last line without a line break still counts.
            if (!buffered_.empty()) {
                buffered_.push_back('\n');
            }
            continue;
        }
        buffered_.append(chunk, static_cast<std::size_t>(got));
        // Bounds memory when no line break arrives: past 8192 bytes the buffer is cut back to its
        // first 4096, the part readLine would return anyway.
        if (buffered_.size() > 2 * MAX_ANSWER_LENGTH && buffered_.find('\n') == std::string::npos) {
            buffered_.resize(MAX_ANSWER_LENGTH);
        }
    }
}

bool AuditPrompt::ask(std::vector<std::string>& links) {
    if (links.empty()) {
        return false;
    }
    std::fprintf(out_, "Select pages: %zu page links found.\n", links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const URL_RECORD record = parseUrlLine(links[i]);
        std::fprintf(out_, "%5zu  %s\n", i + 1, TerminalProgress::printable(record.text).c_str());
    }
    while (true) {
        std::fprintf(out_, "Links to drop (e.g. 2 5-7, all; add 'off' to stop asking; "
                           "Enter keeps all): ");
        std::fflush(out_);
        std::string line;
        if (!readLine(line)) {
            std::fprintf(out_, "\n");
            std::fflush(out_);
            return false;
        }
        AuditAnswer answer;
        if (parseAuditAnswer(line, links.size(), answer)) {
            applyAuditAnswer(answer, links);
            return answer.stopAuditing;
        }
        std::fprintf(out_, "Please answer with numbers from 1 to %zu, ranges, 'all' or 'off'.\n",
                     links.size());
    }
}

} // namespace lumetta::cli

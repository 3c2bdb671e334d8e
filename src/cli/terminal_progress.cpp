#include "cli/terminal_progress.h"

#include "html/link_resolution.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumetta::cli {
namespace {

constexpr std::size_t DEFAULT_WIDTH = 80;
constexpr std::size_t MIN_WIDTH = 20;

// Columns a line takes: one per character (UTF-8 continuation bytes take
// none).
std::size_t columnsOf(std::string_view line) {
    std::size_t columns = 0;
    for (char c : line) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return columns;
}

bool isTerminal(std::FILE* stream) {
    return stream != nullptr && ::isatty(::fileno(stream)) == 1;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Cuts `line` to at most `columns` bytes without splitting a UTF-8
// sequence (columns are counted as bytes: a cut line is never too long).
std::string cutTo(std::string line, std::size_t columns) {
    if (line.size() <= columns) {
        return line;
    }
    std::size_t end = columns;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    line.resize(end);
    return line;
}

std::string formatElapsed(std::chrono::seconds elapsed) {
    const long long total = elapsed.count();
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE* out, ProgressStyle style)
    : out_(out), style_(style) {}

void TerminalProgress::taskProgress(const RowReport& report) {
    if (report.slot == nullptr || !ownsSlot(report.slot)) {
        return;
    }
    const auto row = static_cast<std::size_t>(report.slot->row);
    std::lock_guard guard(lock_);
    if (row >= rows_.size()) {
        rows_.resize(row + 1);
    }
    Row& shown = rows_[row];
    if (style_ == ProgressStyle::Plain && HasHttpPrefix(report.url) && report.url != shown.url) {
        startedUrls_.push_back(report.url);
    }
    shown.fileName = report.fileName;
    shown.url = report.url;
    shown.percent = report.percent;
}

void TerminalProgress::rowsChanged() {
    const int32_t rows = rowCount();
    std::lock_guard guard(lock_);
    rows_.resize(static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (ownerOfRow(static_cast<int32_t>(i)) == nullptr) {
            rows_[i] = Row{};
        }
    }
}

std::string TerminalProgress::printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

std::string TerminalProgress::formatBytes(uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static constexpr const char* UNITS[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(UNITS)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
    return text;
}

std::string TerminalProgress::statusLine(const SessionCounts& counts) {
    std::string line = "pages " + std::to_string(counts.pages) + "  files " +
                       std::to_string(counts.files) + "  " + formatBytes(counts.bytes) +
                       "  queued " + std::to_string(counts.queued) + "  ";
    if (counts.failed > 0) {
        line += "failed " + std::to_string(counts.failed) + "  ";
    }
    return line + formatElapsed(counts.elapsed);
}

std::vector<std::string> TerminalProgress::frame(const SessionCounts& counts, std::size_t width,
                                                 std::size_t height) const {
    std::lock_guard guard(lock_);
    return frameLocked(counts, width, height);
}

std::vector<std::string> TerminalProgress::frameLocked(const SessionCounts& counts,
                                                       std::size_t width,
                                                       std::size_t height) const {
    const std::size_t columns = (width < MIN_WIDTH ? MIN_WIDTH : width) - 1;
    std::vector<std::string> lines;
    lines.push_back(cutTo(statusLine(counts), columns));
    std::vector<std::string> workers;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (isBlank(row.fileName) && isBlank(row.url)) {
            continue;
        }
        char head[32];
        std::snprintf(head, sizeof head, " %2zu %3d%%  ", i + 1, row.percent);
        workers.push_back(
            cutTo(head + printable(row.fileName) + "  " + printable(row.url), columns));
    }
    // One row stays free for the cursor below the area.
    const std::size_t room = height == 0 ? SIZE_MAX : (height > 2 ? height - 1 : 1);
    if (1 + workers.size() <= room) {
        lines.insert(lines.end(), workers.begin(), workers.end());
        return lines;
    }
    if (room < 2) {
        return lines;
    }
    const std::size_t shown = room - 2;
    lines.insert(lines.end(), workers.begin(), workers.begin() + static_cast<long>(shown));
    const std::size_t more = workers.size() - shown;
    lines.push_back(cutTo(" ... " + std::to_string(more) + (shown == 0 ? "" : " more") +
                              (more == 1 ? " worker busy" : " workers busy"),
                          columns));
    return lines;
}

std::size_t TerminalProgress::rowsAtWidth(const std::vector<std::string>& lines,
                                          std::size_t width) {
    const std::size_t columns = width == 0 ? 1 : width;
    std::size_t rows = 0;
    for (const std::string& line : lines) {
        const std::size_t length = columnsOf(line);
        rows += length == 0 ? 1 : (length + columns - 1) / columns;
    }
    return rows;
}

TerminalProgress::TerminalSize TerminalProgress::terminalSize() const {
    struct winsize size {};
    if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return {size.ws_col, size.ws_row};
    }
    return {DEFAULT_WIDTH, 0};
}

std::size_t TerminalProgress::drawnRowsLocked(std::size_t width) const {
    // Lines drawn at a greater width may have been rewrapped onto more rows
    // by a narrower terminal.
    if (drawnWidth_ == 0 || width >= drawnWidth_) {
        return drawn_.size();
    }
    return rowsAtWidth(drawn_, width);
}

void TerminalProgress::eraseLocked() {
    if (style_ != ProgressStyle::Live || drawn_.empty()) {
        return;
    }
    // To the first column of the live area's first line, then clear to the
    // end of the screen.
    std::fprintf(out_, "\r\x1b[%zuA\x1b[J", drawnRowsLocked(terminalSize().width));
    drawn_.clear();
}

void TerminalProgress::refresh(const SessionCounts& counts) {
    std::lock_guard guard(lock_);
    if (held_ || closed_ || style_ == ProgressStyle::Quiet) {
        return;
    }
    if (style_ == ProgressStyle::Plain) {
        for (const std::string& url : startedUrls_) {
            std::fprintf(out_, "fetch %s\n", printable(url).c_str());
        }
        startedUrls_.clear();
        SessionCounts withoutTime = counts;
        withoutTime.elapsed = std::chrono::seconds(0);
        const std::string status = statusLine(withoutTime);
        const auto now = std::chrono::steady_clock::now();
        if (status != lastStatus_ && now - lastStatusTime_ >= PLAIN_STATUS_INTERVAL) {
            std::fprintf(out_, "%s\n", statusLine(counts).c_str());
            lastStatus_ = status;
            lastStatusTime_ = now;
        }
        std::fflush(out_);
        return;
    }
    const TerminalSize size = terminalSize();
    std::vector<std::string> lines = frameLocked(counts, size.width, size.height);
    std::string text;
    if (!drawn_.empty()) {
        text += "\r\x1b[" + std::to_string(drawnRowsLocked(size.width)) + "A";
    }
    for (const std::string& line : lines) {
        text += line;
        text += "\x1b[K\n";
    }
    text += "\x1b[J";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    drawn_ = std::move(lines);
    drawnWidth_ = size.width;
}

void TerminalProgress::printLine(std::FILE* stream, std::string_view line) {
    std::lock_guard guard(lock_);
    eraseLocked();
    std::fflush(out_);
    const std::string shown = printable(line);
    std::fprintf(stream, "%s\n", shown.c_str());
    std::fflush(stream);
}

void TerminalProgress::hold() {
    std::lock_guard guard(lock_);
    eraseLocked();
    std::fflush(out_);
    held_ = true;
}

void TerminalProgress::release() {
    std::lock_guard guard(lock_);
    held_ = false;
}

void TerminalProgress::bell(std::FILE* stream) {
    std::lock_guard guard(lock_);
    std::FILE* target = isTerminal(stream) ? stream : isTerminal(out_) ? out_ : nullptr;
    if (target == nullptr) {
        return;
    }
    std::fputc('\a', target);
    std::fflush(target);
}

void TerminalProgress::close() {
    std::lock_guard guard(lock_);
    if (style_ == ProgressStyle::Plain && !closed_) {
        for (const std::string& url : startedUrls_) {
            std::fprintf(out_, "fetch %s\n", printable(url).c_str());
        }
        startedUrls_.clear();
    }
    eraseLocked();
    std::fflush(out_);
    closed_ = true;
}

} // namespace lumetta::cli

// The progress display of lumetta-cli: the progress grid drawn on a
// terminal.
//
// Live style (standard output is a terminal): a status line with the counts
// of pages, files, bytes and queued URLs, and one line per busy worker, all
// redrawn in place with ANSI escapes. The live area never takes more rows
// than the terminal has: workers beyond that are summed up in one line.
// After a resize (the caller wakes a refresh on SIGWINCH) the old area is
// erased by the rows it takes at the new width, lines rewrapped included,
// and drawn again for the new size. Plain style (output to a file or a
// pipe): one line per URL a worker starts, and the status line now and then
// when it has changed; no escapes. Quiet style: nothing but the lines given
// to printLine.
//
// Threads: taskProgress runs on engine threads (a worker's or the
// session's) and only records the row; refresh, printLine, hold, release
// and close may come from any thread. One lock guards the rows and the
// output, so lines never interleave; it is held while writing, never while
// waiting for anything else.
//
// Everything shown that came from the web (URLs, file names, messages) is
// passed through printable(), so a page cannot send escapes to the terminal.
#pragma once

#include "engine/progress_grid.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta::cli {

enum class ProgressStyle { Live, Plain, Quiet };

// What the status line shows; read from the session's counters.
struct SessionCounts {
    uint32_t pages = 0;  // HTML pages downloaded and processed, each once
    uint32_t files = 0;  // files downloaded
    uint64_t bytes = 0;  // bytes of those files
    uint32_t queued = 0; // URL lines still queued
    std::chrono::seconds elapsed{0};
    uint32_t failed = 0; // URLs given up
};

class TerminalProgress final : public ProgressGrid {
public:
    TerminalProgress(std::FILE* out, ProgressStyle style);

    ProgressStyle style() const { return style_; }

    void taskProgress(const RowReport& report) override;

    // Live: redraws the status and worker lines. Plain: prints the URLs
    // started since the last call, and the status line when it changed and
    // PLAIN_STATUS_INTERVAL has passed. Does nothing while held or closed.
    void refresh(const SessionCounts& counts);

    // Prints `line` (and a line break) to `stream`, above the live area,
    // which the next refresh draws again. Shown in every style.
    void printLine(std::FILE* stream, std::string_view line);

    // Erases the live area and keeps it away until release(): a prompt
    // needs the terminal.
    void hold();
    void release();

    // Erases the live area for good (before the summary).
    void close();

    // Rings the terminal's bell (BEL) on `stream` when it is a terminal,
    // else on the progress output when that is one; nothing otherwise.
    void bell(std::FILE* stream);

    // The live area for `counts` at `width` columns and at most `height`
    // rows (0: no limit): the status line, then one line per busy worker in
    // row order, each cut to width - 1 columns. The area leaves one row for
    // the cursor; when the workers do not fit, the last row says how many
    // more are busy.
    std::vector<std::string> frame(const SessionCounts& counts, std::size_t width,
                                   std::size_t height = 0) const;

    // The terminal rows that `lines` take at `width` columns once a
    // terminal has rewrapped them (a line is at least one row).
    static std::size_t rowsAtWidth(const std::vector<std::string>& lines, std::size_t width);

    static std::string statusLine(const SessionCounts& counts);
    // "512 B", "1.5 KB", "12.3 MB", "2.0 GB"
    static std::string formatBytes(uint64_t bytes);
    // Control bytes (below 32, and 127) become "?"; everything else stays.
    static std::string printable(std::string_view text);

    static constexpr std::chrono::seconds PLAIN_STATUS_INTERVAL{5};

protected:
    void rowsChanged() override;

private:
    struct Row {
        std::string fileName;
        std::string url;
        int32_t percent = 0;
    };

    // Under lock_.
    std::vector<std::string> frameLocked(const SessionCounts& counts, std::size_t width,
                                         std::size_t height) const;
    void eraseLocked();
    // The rows the live area takes now; `width` is the terminal's width.
    std::size_t drawnRowsLocked(std::size_t width) const;
    struct TerminalSize {
        std::size_t width;
        std::size_t height; // 0 when unknown
    };
    TerminalSize terminalSize() const;

    std::FILE* out_;
    const ProgressStyle style_;
    mutable std::mutex lock_;
    std::vector<Row> rows_;
    std::vector<std::string> startedUrls_; // plain style: printed at the next refresh
    std::vector<std::string> drawn_;       // the lines of the live area on screen
    std::size_t drawnWidth_ = 0;           // the width they were drawn at
    bool held_ = false;
    bool closed_ = false;
    std::string lastStatus_;
    std::chrono::steady_clock::time_point lastStatusTime_{};
};

} // namespace lumetta::cli

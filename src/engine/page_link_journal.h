// The links of every processed page, kept in the project folder from run to
// run, so that a later run over the same mirror can follow the links of a
// page it finds on disk without fetching the page again (the page itself
// holds local links by then, which cannot be turned back into URLs).
//
// One record per processed page: its local name (relative to the source
// folder), then its page links (URL lines with their depth byte) and its
// resource links, as the page processing step found them. Records are
// appended as pages are processed and each reaches the file in one write; a
// record cut off by an abrupt end has no end line and is ignored. A page
// processed again gets a new record, and the newest one counts.
//
// Memory: an index of one 64-bit hash and one file position per page; the
// links stay in the file.
//
// Not thread-safe: one session thread uses it.
#pragma once

#include "engine/buffer_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetta {

// The journal's file name in the project's state folder.
inline constexpr std::string_view PAGE_LINK_JOURNAL_NAME = "page-links.data";

class PageLinkJournal {
public:
    // Opens (or creates) the journal at `path` and indexes its complete
    // records. False when it cannot be opened: then nothing is recorded.
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // Whether the file held records from an earlier run when it was opened.
    bool hadRecords() const { return hadRecords_; }

    // Records the links of the page `pageName`.
    void record(std::string_view pageName, const std::vector<std::string>& pageLinks,
                const std::vector<std::string>& resourceLinks);
    // Whether a complete record of `pageName` exists.
    bool has(std::string_view pageName) const;
    // The newest record of `pageName`; false when there is none or it
    // cannot be read back.
    bool linksOf(std::string_view pageName, std::vector<std::string>& pageLinks,
                 std::vector<std::string>& resourceLinks);

private:
    CBufferFile file_;
    std::unordered_map<uint64_t, uint64_t> index_; // page name hash -> record position
    bool hadRecords_ = false;
};

} // namespace lumetta

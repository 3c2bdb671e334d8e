/*
 * Stores page links as blocks of tagged lines in an append-only file and finds them again through
 * an in-memory map from name hash to the block's first line. Opening scans the file once to build
 * that map; recording appends a block and points the map at it; reading back starts at the mapped
 * position and runs to the end line.
 */
#include "engine/page_link_journal.h"

#include "platform/text_hash.h"

namespace lumetta {
namespace {

// Line tags of a record: "page\t<name>", "L<page link line>", "R<resource
// link line>", "end".
constexpr std::string_view PAGE_TAG = "page\t";
constexpr char PAGE_LINK_TAG = 'L';
constexpr char RESOURCE_LINK_TAG = 'R';
constexpr std::string_view END_TAG = "end";

} // namespace

bool PageLinkJournal::open(const std::string& path) {
    if (!file_.openKept(path)) {
        return false;
    }
    uint64_t pos = 0;
    uint64_t recordStart = 0;
    uint64_t pageHash = 0;
    bool inRecord = false;
    std::string line;
    while (true) {
        // Kept because readAt moves pos past the line, while the index needs the position where
        // the page line begins.
        const uint64_t lineStart = pos;
        if (!file_.readAt(pos, line)) {
            break;
        }
        if (line.starts_with(PAGE_TAG)) {
            inRecord = true;
            recordStart = lineStart;
            pageHash = TextHash(std::string_view(line).substr(PAGE_TAG.size()));
        } else if (line == END_TAG && inRecord) {
            // Indexed only here, so a page line that follows an unfinished record simply starts
            // over. Complete records of one page at 0 and 40 leave 40.
            index_[pageHash] = recordStart;
            inRecord = false;
        }
    }
    hadRecords_ = !index_.empty();
    return true;
}

void PageLinkJournal::record(std::string_view pageName, const std::vector<std::string>& pageLinks,
                             const std::vector<std::string>& resourceLinks) {
    if (!file_.isOpen() || file_.failed()) {
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(pageLinks.size() + resourceLinks.size() + 2);
    lines.push_back(std::string(PAGE_TAG) + std::string(pageName));
    for (const std::string& link : pageLinks) {
        lines.push_back(PAGE_LINK_TAG + link);
    }
    for (const std::string& link : resourceLinks) {
        lines.push_back(RESOURCE_LINK_TAG + link);
    }
    lines.emplace_back(END_TAG);
    // Taken before the append, since the page line will land here. If the append fails, the index
    // keeps the page's previous record.
    const uint64_t start = file_.endPos();
    if (file_.appendAll(lines)) {
        index_[TextHash(pageName)] = start;
    }
}

bool PageLinkJournal::has(std::string_view pageName) const {
    return index_.count(TextHash(pageName)) != 0;
}

// Links are added to both lists without clearing them first.
bool PageLinkJournal::linksOf(std::string_view pageName, std::vector<std::string>& pageLinks,
                              std::vector<std::string>& resourceLinks) {
    const auto found = index_.find(TextHash(pageName));
    if (found == index_.end()) {
        return false;
    }
    uint64_t pos = found->second;
    std::string line;
    // The hash may be shared by another name: the record must be this page's.
    if (!file_.readAt(pos, line) ||
        line.substr(std::min(line.size(), PAGE_TAG.size())) != pageName) {
        return false;
    }
    while (file_.readAt(pos, line)) {
        if (line == END_TAG) {
            return true;
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == PAGE_LINK_TAG) {
            pageLinks.push_back(line.substr(1));
        } else if (line.front() == RESOURCE_LINK_TAG) {
            resourceLinks.push_back(line.substr(1));
        }
    }
    // The file ended before the end line; links read so far stay in the lists.
    return false;
}

} // namespace lumetta

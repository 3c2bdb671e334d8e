// Link repair at the end of a job: no local link in the mirror names a file
// that is not there.
//
// While a session rewrites its pages it tells this object about every link
// it writes as a local link (LinkRepair::localLink). A target whose file
// was complete at that moment can never go missing (files are only removed
// when their own transfer fails, and a transfer still running does not
// count as complete). Every other target is recorded once, with its URL,
// and the page is recorded with the targets it links to that way.
//
// At the end of the job (a normal end, a limit, a cancel, the close of the
// program) `repair` looks at the recorded targets again: those whose files
// never came (failed, given up, still queued, dropped by the audit) are the
// missing ones, and in every page that links to one of them those links
// become the target's absolute URL again, fragment kept. Folders left empty
// by failed downloads are removed last.
//
// A page rewritten after one of its targets was given up for good (its URL
// is not asked for again in the job) links to that target absolute at once
// (absoluteLink): the repair would only have made that link absolute, and
// need not rewrite the page for it.
//
// A link made absolute that way is made local again by a later repair once
// its file has come: a resumed job (a later run over the same mirror) keeps
// the records of the earlier runs (keepIn) and fetches what they missed, and
// its repair turns the links to the files it fetched back into local links,
// so the mirror never ends with absolute links to files it holds. The pages
// whose links were made absolute are listed, with those targets, in a third
// file that each repair rewrites.
//
// Memory: the records live in line files, as the queues do: temporary ones,
// or kept in the project's state folder (keepIn); in memory are a 64-bit
// hash per recorded target and, during the repair, the URLs of the targets
// that are missing or came since they were made absolute. Pages are
// repaired in batches of REPAIR_BATCH_PAGES, two pages at once.
//
// Threads: used by the session thread only; `repair` runs when no worker
// writes any more.
#pragma once

#include "engine/buffer_file.h"
#include "html/local_naming.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumetta {

// The most pages whose paths a repair holds at once.
inline constexpr std::size_t REPAIR_BATCH_PAGES = 256;

struct LinkRepairResult {
    uint32_t missingTargets = 0; // recorded targets without a file at the end
    uint32_t pagesRepaired = 0;  // pages rewritten because they linked to one
    uint32_t linksRepaired = 0;  // links turned back into absolute URLs
    uint32_t linksLocalised = 0; // absolute links of earlier repairs made local again
    uint32_t foldersRemoved = 0; // empty folders removed from the mirror
};

class LinkRepair {
public:
    // True while the file at an absolute local path is still being written.
    using InFlight = std::function<bool(const std::string& path)>;

    // Keeps the records in `folder` (the project's state folder), adding to
    // what earlier runs recorded there, instead of in temporary files. Call
    // before anything is recorded. False when the files cannot be opened
    // there: then the records stay temporary.
    bool keepIn(const std::string& folder);

    // The page (its absolute local path) whose links follow.
    void beginPage(std::string_view pagePath);
    // Whether anything exists at an absolute local path.
    using Exists = std::function<bool(const std::string& path)>;
    // A link of the current page was written as a local link to `url`.
    // `exists` answers whether its file is there (empty: PathEntryExists).
    void localLink(const NamingContext& naming, std::string_view url, const InFlight& inFlight,
                   const Exists& exists = {});
    // A link of the current page was written as the absolute `url` at once,
    // because its target had failed for good in this job (the repair would
    // have made it absolute anyway, and need not rewrite the page for it).
    // With kept records, the page is listed as one whose link to `url` was
    // made absolute, so a later repair makes it local once the file has
    // come; with temporary records nothing needs to be known of it.
    void absoluteLink(const NamingContext& naming, std::string_view url);
    // The current page is done.
    void endPage();

    // Turns the links to missing targets back into absolute URLs, makes the
    // links that an earlier repair made absolute local again when their
    // files have come since, and removes empty folders under the source
    // folder. May run more than once.
    LinkRepairResult repair(const NamingContext& naming);

private:
    // Targets of the current page, each once, in the order first linked.
    struct LinkedTargets {
        std::vector<uint64_t> order;
        std::unordered_set<uint64_t> seen;
        void add(uint64_t hash) {
            if (seen.insert(hash).second) {
                order.push_back(hash);
            }
        }
        void clear() {
            order.clear();
            seen.clear();
        }
    };

    bool open();
    // Adds the target `hash` (named by `url`) to the targets file, once.
    void recordTarget(uint64_t hash, std::string_view url);

    CBufferFile targets_; // "<hash>\t<url>" per recorded target
    CBufferFile pages_;   // "<hash> <hash> ...\t<page path>" per page with recorded targets
    // "<hash> <hash> ...\t<page path>" per page with links made absolute;
    // empty while the records are temporary (then nothing is kept).
    std::string absolutePath_;
    // "<hash> <hash> ...\t<page path>" per page with links written absolute
    // at once (absoluteLink), until a repair lists them with the others.
    CBufferFile writtenAbsolute_;
    std::unordered_set<uint64_t> recorded_;
    std::string page_;
    LinkedTargets pageTargets_;  // the page's recorded local-link targets
    LinkedTargets pageAbsolute_; // the page's targets of absoluteLink
};

// The hash under which a target's local name is recorded.
uint64_t LocalNameHash(std::string_view name);

// The local name (relative to the source folder) that the local link `value`
// on the page `pageName` reaches: fragment and query dropped, escapes
// decoded, "." and ".." resolved. Empty when the value is not a relative
// local link (a scheme, a leading "/", only a fragment) or leaves the folder.
std::string LinkedLocalName(std::string_view pageName, std::string_view value);

// File names of the kept records in the state folder.
inline constexpr std::string_view LINK_TARGETS_NAME = "link-targets.data";
inline constexpr std::string_view LINK_PAGES_NAME = "link-pages.data";
inline constexpr std::string_view ABSOLUTE_LINKS_NAME = "absolute-links.data";

// Removes every empty folder below `root` (not `root` itself), deepest
// first; returns how many were removed.
uint32_t RemoveEmptyFolders(const std::string& root);

} // namespace lumetta

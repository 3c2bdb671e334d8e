// The files a crawl session leaves in its source folder besides the mirror:
// the job file and the shortcut to the first local page.
#include "engine/web_session.h"

#include "html/folder_paths.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "job/atomic_file.h"
#include "job/job_file.h"
#include "job/options_store.h"
#include "platform/path_entry.h"
#include "platform/text_hash.h"

#include <algorithm>
#include <unordered_set>

namespace lumetta {
namespace {

// A local path as a file: URL (RFC 8089), bytes outside the unreserved set
// percent-encoded.
std::string fileUrl(const std::string& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url.push_back(ch);
        } else {
            url.push_back('%');
            url.push_back(HEX[c >> 4]);
            url.push_back(HEX[c & 0x0F]);
        }
    }
    return url;
}

} // namespace

int TWebSession::saveJobFile() {
    JobFileContents job;
    // A queue that lost entries leaves the job unfinished whatever it still
    // holds.
    job.status = !queueFailed() && pageQueue.isExhausted() && resourceQueue.isExhausted()
                     ? JOB_STATUS_FINISHED
                     : JOB_STATUS_QUEUED;
    job.root = rootUrl.text;
    // The page entries handed out so far are the first `taken` lines; only
    // those whose file is on disk count as done. The counts are known before
    // anything is written, so no count is ever patched in place.
    // The done pages of a resumed job come first, then this run's entries
    // that are not among them.
    std::unordered_set<uint64_t> earlier;
    const int32_t handedOut = pageQueue.taken();
    // A URL is queued once for every page that links to it: each is named
    // and looked up once. The URLs to look at are listed first, as sorted
    // hashes with a state beside each, which takes a few bytes per URL.
    std::vector<uint64_t> urls;
    std::string line;
    if (earlierDone_.isOpen()) {
        earlierDone_.rewind();
        while (earlierDone_.readNext(line)) {
            urls.push_back(TextHash(urlOfLine(line)));
        }
    }
    pageQueue.rewind();
    for (int32_t i = 0; i < handedOut && pageQueue.readNext(line); ++i) {
        urls.push_back(TextHash(urlOfLine(line)));
    }
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    enum : uint8_t { UNKNOWN, THERE, MISSING };
    std::vector<uint8_t> states(urls.size(), UNKNOWN);
    auto exists = [&](std::string_view url) {
        return PathEntryExists(LocalPathForUrl(namingContext, FoldQuery(url)));
    };
    auto done = [&](const std::string& line) {
        const std::string_view url = urlOfLine(line);
        const uint64_t hash = TextHash(url);
        const auto at = std::lower_bound(urls.begin(), urls.end(), hash);
        if (at == urls.end() || *at != hash) { // not listed above: looked up alone
            return exists(url);
        }
        uint8_t& state = states[static_cast<std::size_t>(at - urls.begin())];
        if (state == UNKNOWN) {
            state = exists(url) ? THERE : MISSING;
        }
        return state == THERE;
    };
    if (earlierDone_.isOpen()) {
        earlierDone_.rewind();
        while (earlierDone_.readNext(line)) {
            const uint64_t hash = TextHash(urlOfLine(line));
            if (done(line) && earlier.insert(hash).second) {
                job.done.push_back(line);
            }
        }
    }
    pageQueue.rewind();
    for (int32_t i = 0; i < handedOut && pageQueue.readNext(line); ++i) {
        if ((earlier.empty() || earlier.count(TextHash(urlOfLine(line))) == 0) && done(line)) {
            job.done.push_back(line);
        }
    }
    while (!pageQueue.isExhausted() && pageQueue.readNext(line)) {
        job.pendingPages.push_back(line);
    }
    while (!resourceQueue.isExhausted() && resourceQueue.readNext(line)) {
        job.pendingResources.push_back(line);
    }
    return WriteJobFile(jobPath, job) ? 1 : 0;
}

int TWebSession::createShortcut(const std::vector<std::string>& collectedPages) {
    std::string page;
    if (currentSystemOptions().APP_WORK_MODE == 1) {
        page = rootUrl.text;
    } else if (collectedPages.size() == 1) {
        page = parseUrlLine(collectedPages.front()).text;
    }
    if (page.empty() || jobPath.empty()) {
        return 0;
    }
    std::string target = LocalPathForUrl(namingContext, FoldQuery(page));
    if (target.empty()) {
        return 0;
    }
    std::string folder = FolderOfPath(jobPath);
    std::string link = "[Desktop Entry]\n"
                       "Type=Link\n"
                       "Name=ShortCut RootPage\n"
                       "Comment=Start First Local Page Here.\n"
                       "Icon=text-html\n"
                       "URL=" +
                       fileUrl(target) + "\n";
    return WriteFileAtomically(folder + "/ShortCut RootPage.desktop", link) ? 1 : 0;
}

} // namespace lumetta

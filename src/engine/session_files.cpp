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

#include <unordered_map>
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
    // A URL is queued once for every page that links to it: each is
    // named and looked up once.
    std::unordered_map<uint64_t, bool> doneByUrl;
    auto done = [&](const std::string& line) {
        URL_RECORD entry = parseUrlLine(line);
        const auto [known, added] = doneByUrl.try_emplace(TextHash(entry.text), false);
        if (added) {
            known->second = PathEntryExists(LocalPathForUrl(namingContext, FoldQuery(entry.text)));
        }
        return known->second;
    };
    std::string line;
    if (earlierDone_.isOpen()) {
        earlierDone_.rewind();
        while (earlierDone_.readNext(line)) {
            const uint64_t hash = TextHash(parseUrlLine(line).text);
            if (done(line) && earlier.insert(hash).second) {
                job.done.push_back(line);
            }
        }
    }
    const int32_t handedOut = pageQueue.taken();
    pageQueue.rewind();
    for (int32_t i = 0; i < handedOut && pageQueue.readNext(line); ++i) {
        if ((earlier.empty() || earlier.count(TextHash(parseUrlLine(line).text)) == 0) &&
            done(line)) {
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

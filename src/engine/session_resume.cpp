// What a crawl session takes over from earlier runs on the same save path
// (the records in the project's state folder and the job file's queue) and
// from the pages written before it (collection mode).
#include "engine/web_session.h"

#include "engine/partial_download.h"
#include "job/job_file.h"
#include "job/job_identity.h"

#include <filesystem>
#include <functional>

namespace lumetta {

void TWebSession::openProjectRecords() {
    if (jobPath.empty()) {
        return;
    }
    const JobIdentity job = jobIdentityFromJobPath(jobPath);
    if (job.stateFolder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(job.stateFolder, error);
    if (error) {
        return;
    }
    linkRepair_.keepIn(job.stateFolder);
    journal_.open(job.stateFolder + "/" + std::string(PAGE_LINK_JOURNAL_NAME));
    // No transfer of this project runs (the caller holds its lock): a
    // partial file is what an abrupt end left, never a file being written.
    RemovePartialDownloads(job.sourceFolder);
}

void TWebSession::recordWrittenPages() {
    const std::vector<WrittenPageLinks> pages = std::move(writtenPages_);
    writtenPages_.clear();
    for (const WrittenPageLinks& page : pages) {
        const std::string name = nameInSource(page.localPath);
        if (name.empty()) {
            continue;
        }
        // No worker runs yet: a target is missing unless its file is there.
        linkRepair_.beginPage(page.localPath);
        for (const std::string& url : page.localLinks) {
            linkRepair_.localLink(namingContext, url, {},
                                  [this](const std::string& path) { return pathExists(path); });
        }
        linkRepair_.endPage();
        // The page's links are followed by the collection's own hand-over:
        // a dispatch of its URL finds its file and follows nothing, in this
        // run and in later runs over the same mirror.
        followed_.insert(std::hash<std::string>{}(page.localPath));
        journal_.record(name, {}, {});
    }
}

uint32_t TWebSession::resumeJob() {
    resumedUrls = 0;
    JobFileContents job;
    if (jobPath.empty() || rootUrl.text.empty() || !ReadJobFile(jobPath, job) ||
        job.root != rootUrl.text) {
        return 0;
    }
    if (!job.done.empty() && earlierDone_.create()) {
        for (const std::string& line : job.done) {
            earlierDone_.append(line + "\n");
        }
    }
    uint32_t queued = 0;
    for (const std::string& line : job.pendingPages) {
        queued += pageQueue.append(line + "\n") ? 1 : 0;
    }
    for (const std::string& line : job.pendingResources) {
        queued += resourceQueue.append(line + "\n") ? 1 : 0;
    }
    resumedUrls = queued;
    return queued;
}

} // namespace lumetta

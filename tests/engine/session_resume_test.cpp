// What a session takes over from the job file of an earlier run on the same
// save path, before any worker runs.
#include "crawl_test_support.h"

#include "engine/partial_download.h"
#include "job/job_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines drain(CBufferFile& queue) {
    Lines lines;
    std::string line;
    while (!queue.isExhausted() && queue.readNext(line)) {
        lines.push_back(line);
    }
    return lines;
}

class SessionResumeTest : public testing::CrawlFixture {
protected:
    static constexpr const char* ROOT = "http://host/index.html";

    void writeEarlierJob(const std::string& root) {
        JobFileContents job;
        job.status = JOB_STATUS_QUEUED;
        job.root = root;
        job.done = {ROOT, "\x01http://host/done.html"};
        job.pendingPages = {"\x01http://host/a.html", "\x02http://host/b/c.html"};
        job.pendingResources = {"http://host/logo.png"};
        fs::create_directories(fs::path(jobPath_).parent_path());
        ASSERT_TRUE(WriteJobFile(jobPath_, job));
    }
};

// The pending lines come after the root exactly as they were (depth bytes
// kept), and only for a job file of the same root and without --restart.
TEST_F(SessionResumeTest, PendingLinesOfTheSameRootAreQueuedAfterTheRoot) {
    const struct {
        const char* what;
        std::string earlierRoot;
        bool restart;
        Lines pages;
        Lines resources;
    } rows[] = {
        {"same root",
         ROOT,
         false,
         {ROOT, "\x01http://host/a.html", "\x02http://host/b/c.html"},
         {"http://host/logo.png"}},
        {"restart", ROOT, true, {ROOT}, {}},
        {"another root", "http://other/index.html", false, {ROOT}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writeEarlierJob(row.earlierRoot);
        TWebSession session(nullptr);
        session.setRestart(row.restart);
        session.start(ROOT, jobPath_, 1);
        session.stopAll();
        EXPECT_EQ(session.resumedUrls.load(), row.pages.size() - 1 + row.resources.size());
        EXPECT_EQ(drain(session.pageQueue), row.pages);
        EXPECT_EQ(drain(session.resourceQueue), row.resources);
    }
}

// The next job file lists the done pages of the resumed one first (those
// still on disk), then this run's, each page once.
TEST_F(SessionResumeTest, TheNextJobFileKeepsTheEarlierDonePages) {
    writeEarlierJob(ROOT);
    for (const char* url : {ROOT, "http://host/done.html", "http://host/a.html"}) {
        fs::create_directories(fs::path(localFile(url)).parent_path());
        std::ofstream(localFile(url)) << "<html></html>";
    }
    TWebSession session(nullptr);
    session.start(ROOT, jobPath_, 1);
    session.stopAll();
    // As if the root and the first pending page had been handed out.
    std::string line;
    ASSERT_TRUE(session.pageQueue.readNext(line));
    ASSERT_TRUE(session.pageQueue.readNext(line));
    ASSERT_EQ(session.saveJobFile(), 1);
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.done, (Lines{ROOT, "\x01http://host/done.html", "\x01http://host/a.html"}));
    EXPECT_EQ(job.pendingPages, Lines{"\x02http://host/b/c.html"});
    EXPECT_EQ(job.status, JOB_STATUS_QUEUED);
}

// Partial files an abrupt end left in the mirror are gone once a session
// has started on it; whole files stay.
TEST_F(SessionResumeTest, PartialFilesOfAnAbruptEndAreRemovedAtTheStart) {
    const std::string whole = localFile("http://host/index.html");
    const std::string partial = PartialDownloadPath(localFile("http://host/deep/page.html"));
    for (const std::string& path : {whole, partial}) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    TWebSession session(nullptr);
    session.start(ROOT, jobPath_, 1);
    session.stopAll();
    EXPECT_TRUE(fs::exists(whole));
    EXPECT_FALSE(fs::exists(partial));
}

} // namespace
} // namespace lumetta

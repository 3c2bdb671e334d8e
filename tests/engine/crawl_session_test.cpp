#include "crawl_test_support.h"
#include "fake_session_host.h"

#include "engine/link_repair.h"
#include "engine/page_rewriting.h"
#include "engine/partial_download.h"
#include "engine/web_session.h"
#include "engine/web_task.h"
#include "html/html_file.h"
#include "job/job_file.h"
#include "job/job_identity.h"
#include "site_generator.h"
#include "support/file_size_limit.h"
#include "support/test_http_server.h"
#include "support/test_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;
using test_support::TestProxy;
using testing::CrawlFixture;
using testing::FakeSessionHost;
using testing::readWholeFile;
using testing::waitFor;

const std::string PAGE = "<html><head><title>t</title></head><body>page</body></html>";

class CrawlSessionTest : public CrawlFixture {
protected:
    // Starts the session as the new-download flows do and waits until its
    // job has ended. Collected URLs put the session in collection mode.
    void crawl(TWebSession& session, const std::string& root,
               const std::vector<std::string>& collected = {}, int32_t threads = 3) {
        if (!collected.empty()) {
            session.addRootUrl("");
            session.addCollectedUrls(collected);
        }
        session.setFinishHandler([this](TWebSession&, int32_t) { ++finished_; });
        ASSERT_EQ(session.start(root, jobPath_, threads), 1);
        session.enableProgress();
        session.resumeAll();
        ASSERT_TRUE(waitFor([&] { return session.getState() == STATE_STOPPED; }));
        session.stopThread();
    }

    void servePage(const std::string& path, const std::string& body = PAGE) {
        site_.server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/html");
        });
    }

    TestHttpServer site_;
    FakeSessionHost host_;
    std::atomic<int> finished_{0};
};

TEST_F(CrawlSessionTest, RootPageIsFetchedAndTheJobFinishes) {
    servePage("/index.html");
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"));
    // The page was processed: the error-silencing script follows its title.
    EXPECT_EQ(readWholeFile(localFile(site_.url("/index.html"))),
              "<html><head><title>t</title>" + std::string(PAGE_ERROR_SCRIPT) +
                  "</head><body>page</body></html>");
    EXPECT_EQ(session.parsedPageCount, 1u);
    EXPECT_EQ(session.dispatchedCount, 1u);
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(host_.messages().empty());
    EXPECT_EQ(session.rootUrl.text, site_.url("/index.html"));

    // The end of the job wrote the job file and the shortcut.
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.status, JOB_STATUS_FINISHED);
    EXPECT_EQ(job.root, site_.url("/index.html"));
    EXPECT_EQ(job.done, std::vector<std::string>{site_.url("/index.html")});
    EXPECT_TRUE(job.pendingPages.empty());
    EXPECT_TRUE(job.pendingResources.empty());

    std::string shortcut = readWholeFile(sourceFolder() + "/ShortCut RootPage.desktop");
    EXPECT_NE(shortcut.find("Type=Link\n"), std::string::npos);
    EXPECT_NE(shortcut.find("URL=file://" + localFile(site_.url("/index.html")) + "\n"),
              std::string::npos);

    // The worker's row went through the whole sequence and was freed.
    std::vector<std::string> seen;
    for (const RowReport& report : host_.grid.reports()) {
        seen.push_back(report.url);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), site_.url("/index.html")), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Parsing..."), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Complete"), seen.end());
    for (int32_t row = 0; row < host_.grid.rowCount(); ++row) {
        EXPECT_EQ(host_.grid.ownerOfRow(row), nullptr);
    }
}

// A page is rewritten the same whether its body was held in memory while it
// came (a page's name, small enough to hold), went to its partial file as it
// came (too large to hold), or is a page only by what it holds (no page
// extension), and gets its text output once either way. No partial file is
// left.
TEST_F(CrawlSessionTest, PagesAreRewrittenAndTextedWhetherTheirBodyWasHeldOrNot) {
    const std::string filler(PAGE_BODY_IN_MEMORY_BYTES + 1000, 'x');
    servePage("/index.html", "<html><head><title>i</title></head><body><a href=\"big.html\">b</a>"
                             "<a href=\"plain\">p</a></body></html>");
    servePage("/big.html", "<html><head><title>b</title></head><body>" + filler +
                               "<a href=\"small.html\">s</a></body></html>");
    servePage("/plain", "<html><head><title>p</title></head><body><a href=\"small.html\">s</a>"
                        "</body></html>");
    servePage("/small.html");
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    system().DOWN_MODE = OUTPUT_TEXT;
    TWebSession session(&host_);
    // A held page has its text rendered on its worker from the bytes it
    // wrote; the others are left to the text writer. Each page's text output
    // runs once, on the session thread.
    std::mutex lock;
    std::map<std::string, std::string> renderedFrom;
    std::vector<std::string> textOutputs;
    session.setPageTextWriter(
        [&](TWebSession&, const URL_RECORD& page) {
            textOutputs.push_back("read back " + page.localPath);
        },
        {},
        [&](TWebSession&, const URL_RECORD& page, std::string_view bytes) {
            std::lock_guard guard(lock);
            renderedFrom[page.localPath] = std::string(bytes);
            return std::function<void()>([&textOutputs, path = page.localPath] {
                textOutputs.push_back("rendered " + path);
            });
        });
    crawl(session, site_.url("/index.html"));
    const std::string index = localFile(site_.url("/index.html"));
    const std::string small = localFile(site_.url("/small.html"));
    std::sort(textOutputs.begin(), textOutputs.end());
    EXPECT_EQ(textOutputs,
              (std::vector<std::string>{"read back " + localFile(site_.url("/big.html")),
                                        "read back " + localFile(site_.url("/plain")),
                                        "rendered " + index, "rendered " + small}));
    ASSERT_EQ(renderedFrom.size(), 2u);
    EXPECT_EQ(renderedFrom[index], readWholeFile(index));
    EXPECT_EQ(renderedFrom[small], readWholeFile(small));
    for (const char* path : {"/index.html", "/big.html", "/plain", "/small.html"}) {
        const std::string page = readWholeFile(localFile(site_.url(path)));
        EXPECT_NE(page.find(PAGE_ERROR_SCRIPT), std::string::npos) << path << " was not rewritten";
        EXPECT_EQ(page.find("http://"), std::string::npos) << path << " kept a link to the web";
    }
    EXPECT_NE(readWholeFile(localFile(site_.url("/big.html"))).find(filler), std::string::npos);
    EXPECT_EQ(session.parsedPageCount, 4u);
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder())) {
        EXPECT_FALSE(IsPartialDownloadName(entry.path().filename().string())) << entry.path();
    }
}

// The charset of a page's Content-Type reaches page rewriting: the saved
// page says it, so the book and the text read it as the server meant.
TEST_F(CrawlSessionTest, TheHeadersCharsetIsSavedIntoThePage) {
    site_.server().Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>\xD2\xEE\xEB\xFC\xEA\xEE</title></head></html>",
                        "text/html; charset=windows-1251");
    });
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"));
    EXPECT_EQ(readWholeFile(localFile(site_.url("/index.html"))),
              "<meta charset=\"windows-1251\"><html><head><title>\xD2\xEE\xEB\xFC\xEA\xEE"
              "</title>" +
                  std::string(PAGE_ERROR_SCRIPT) + "</head></html>");
}

TEST_F(CrawlSessionTest, EndOfJobMessagesWhenNothingOrNoPageCameBack) {
    {
        SCOPED_TRACE("nothing queued");
        TWebSession session(&host_);
        crawl(session, "", {});
        ASSERT_EQ(host_.messages().size(), 1u);
        EXPECT_EQ(host_.messages()[0], NOTHING_DOWNLOADED);
        EXPECT_EQ(host_.removals(), 1);
    }
    {
        SCOPED_TRACE("root is not an HTML page");
        site_.server().Get("/picture", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\x89PNG not a page", "image/png");
        });
        TWebSession session(&host_);
        crawl(session, site_.url("/picture"));
        ASSERT_EQ(host_.messages().size(), 2u);
        EXPECT_EQ(host_.messages()[1], NO_PAGE_DOWNLOADED);
        EXPECT_EQ(host_.removals(), 2);
    }
    EXPECT_EQ(finished_, 0);
}

// A transfer that breaks off is retried on a fresh request; after the stored
// retry index is exceeded the URL is given up and nothing is left on disk.
TEST_F(CrawlSessionTest, FailingServerIsRetriedThenGivenUp) {
    // The server may still be writing to a connection the client gave up on
    // when the test ends, so the handlers own what they send.
    auto body = std::make_shared<const std::string>(4000, 'r');
    auto failuresLeft = std::make_shared<std::atomic<int>>(0);
    site_.server().Get("/flaky.bin", [body, failuresLeft](const httplib::Request&,
                                                          httplib::Response& res) {
        bool fail = failuresLeft->fetch_sub(1) > 0;
        res.set_content_provider(body->size(), "text/html",
                                 [body, fail](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (fail && offset > 0) {
                                         return false; // connection closed mid-body
                                     }
                                     sink.write(body->data() + offset, fail ? 1000 : body->size());
                                     return true;
                                 });
    });
    system().CONNECT_TRY = 2;
    std::string file = localFile(site_.url("/flaky.bin"));
    {
        SCOPED_TRACE("two failures, then success");
        *failuresLeft = 2;
        TWebSession session(&host_);
        crawl(session, "", {site_.url("/flaky.bin")});
        EXPECT_EQ(site_.requestCount("/flaky.bin"), 3u);
        EXPECT_EQ(readWholeFile(file), *body);
    }
    fs::remove(file);
    {
        SCOPED_TRACE("always failing");
        *failuresLeft = 1000;
        TWebSession session(&host_);
        crawl(session, site_.url("/flaky.bin"));
        EXPECT_EQ(site_.requestCount("/flaky.bin"), 3u + 3u);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(host_.messages().back(), NO_PAGE_DOWNLOADED);
        // A page that was handed out but never landed is not listed as done.
        fs::create_directories(fs::path(jobPath_).parent_path());
        ASSERT_EQ(session.saveJobFile(), 1);
        JobFileContents job;
        ASSERT_TRUE(ReadJobFile(jobPath_, job));
        EXPECT_TRUE(job.done.empty());
    }
}

// Error answers, one URL each: which file is left, how many requests the
// server saw, and what the session counted and listed as failed.
TEST_F(CrawlSessionTest, ErrorStatusesAreRetriedOrGivenUpAndListed) {
    struct Row {
        const char* path;
        std::vector<test_support::ScriptedResponse> answers;
        std::size_t requests;
        const char* failure; // the listed reason; nullptr when the body is kept
    };
    const std::string body = "the resource";
    const Row rows[] = {
        {"/not-found.bin", {{404, "no such page"}}, 1, "404"},
        {"/gone.bin", {{410, "gone for good"}}, 1, "410"},
        {"/hiccup.bin", {{500, "oops"}, {200, body}}, 2, nullptr},
        {"/resting.bin", {{503, "resting", {{"Retry-After", "1"}}}, {200, body}}, 2, nullptr},
        {"/throttled.bin", {{429, "slow down"}}, 2, "429"},
        {"/closed.bin", {{503, "closed", {{"Retry-After", "3600"}}}, {200, body}}, 1, "503"},
        {"/control.bin", {{200, body}}, 1, nullptr},
    };
    std::vector<std::string> urls;
    for (const Row& row : rows) {
        site_.script(row.path, row.answers);
        urls.push_back(site_.url(row.path));
    }
    system().CONNECT_TRY = 1; // one retry
    TWebSession session(&host_);
    crawl(session, "", urls, 5);

    std::set<std::string> expectedLines;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string file = localFile(site_.url(row.path));
        if (row.failure == nullptr) {
            EXPECT_EQ(readWholeFile(file), body);
        } else {
            EXPECT_FALSE(fs::exists(file));
            expectedLines.insert(site_.url(row.path) + " " + row.failure);
        }
        EXPECT_EQ(site_.requestCount(row.path), row.requests);
    }
    EXPECT_EQ(session.failedCount, expectedLines.size());
    std::set<std::string> lines;
    session.failedUrls.rewind();
    for (std::string line; session.failedUrls.readNext(line);) {
        lines.insert(line);
    }
    EXPECT_EQ(lines, expectedLines);

    // The retry after "Retry-After: 1" came no sooner than a second after
    // the first request.
    std::vector<std::chrono::steady_clock::time_point> resting;
    for (const auto& request : site_.requests()) {
        if (request.path == "/resting.bin") {
            resting.push_back(request.received);
        }
    }
    ASSERT_EQ(resting.size(), 2u);
    EXPECT_GE(resting[1] - resting[0], std::chrono::seconds(1));
}

// A URL given up once is not asked for again when it comes up again (many
// pages link to one missing page); it is counted and listed once.
TEST_F(CrawlSessionTest, AUrlGivenUpIsNotAskedForAgain) {
    site_.script("/missing.bin", {{404, "no"}});
    site_.script("/there.bin", {{200, "yes"}});
    const std::string missing = site_.url("/missing.bin");
    TWebSession session(&host_);
    // One worker: the repeats come only after the first attempt was given up.
    crawl(session, "", {missing, site_.url("/there.bin"), missing, missing}, 1);
    EXPECT_EQ(site_.requestCount("/missing.bin"), 1u);
    EXPECT_EQ(session.failedCount, 1u);
    EXPECT_EQ(readWholeFile(localFile(site_.url("/there.bin"))), "yes");
}

// A root URL answered with 404 got nothing: the end-of-job message, no job
// file, and the root listed as failed.
TEST_F(CrawlSessionTest, RootAnsweredWithNotFoundEndsAsNothingUsable) {
    site_.script("/index.html", {{404, "<html><body>Not Found</body></html>"}});
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"));
    EXPECT_EQ(finished_, 0);
    ASSERT_FALSE(host_.messages().empty());
    EXPECT_EQ(host_.messages().back(), NO_PAGE_DOWNLOADED);
    EXPECT_EQ(session.parsedPageCount, 0u);
    EXPECT_EQ(session.failedCount, 1u);
    EXPECT_FALSE(fs::exists(localFile(site_.url("/index.html"))));
    EXPECT_FALSE(fs::exists(jobPath_));
    // Nor the folder made for the root's file.
    EXPECT_FALSE(fs::exists(fs::path(localFile(site_.url("/index.html"))).parent_path()));
}

TEST_F(CrawlSessionTest, FileCountLimitHandsOutOneUrl) {
    for (const char* path : {"/a.html", "/b.html", "/c.html"}) {
        servePage(path);
    }
    download().ENABLE_LIMIT = 1;
    download().MAX_FILE_NUM = 1;
    TWebSession session(&host_);
    crawl(session, "", {site_.url("/a.html"), site_.url("/b.html"), site_.url("/c.html")});
    EXPECT_EQ(site_.requestCount(), 1u);
    EXPECT_EQ(session.dispatchedCount, 1u);
    EXPECT_EQ(finished_, 1);

    // Ended with URLs still queued: they are listed as pending.
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.status, JOB_STATUS_QUEUED);
    EXPECT_EQ(job.root, "");
    EXPECT_EQ(job.done, std::vector<std::string>{site_.url("/a.html")});
    EXPECT_EQ(job.pendingPages,
              (std::vector<std::string>{site_.url("/b.html"), site_.url("/c.html")}));
    // In collection mode a shortcut needs exactly one collected page.
    system().APP_WORK_MODE = 0;
    EXPECT_EQ(session.createShortcut({site_.url("/a.html"), site_.url("/b.html")}), 0);
    EXPECT_EQ(session.createShortcut({site_.url("/a.html")}), 1);
}

TEST_F(CrawlSessionTest, ExistingFileCountsAsDispatchedAndAsPage) {
    servePage("/index.html");
    std::string file = localFile(site_.url("/index.html"));
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << PAGE;
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"));
    EXPECT_EQ(site_.requestCount(), 0u);
    EXPECT_EQ(session.dispatchedCount, 1u);
    EXPECT_EQ(session.parsedPageCount, 1u);
    EXPECT_EQ(finished_, 1);
}

TEST_F(CrawlSessionTest, ProxyWithCredentialsIsUsed) {
    servePage("/via.html", "<html>through the proxy</html>");
    TestProxy proxy("crawler", "s3cret:pass");
    download().PROXY_ENABLE = 1;
    download().PROXY_NAME = proxy.address();
    download().USER_NAME = "crawler";
    download().USER_PASSWORD = "s3cret:pass";
    TWebSession session(&host_);
    crawl(session, site_.url("/via.html"));
    EXPECT_EQ(proxy.forwardedCount(), 1u);
    EXPECT_EQ(proxy.deniedCount(), 0u);
    EXPECT_EQ(readWholeFile(localFile(site_.url("/via.html"))),
              std::string(PAGE_ERROR_SCRIPT) + "<html>through the proxy</html>");
}

TEST_F(CrawlSessionTest, WorkersWaitIdleAndMissingThreadsDoNotHangTheJob) {
    {
        TWebSession session(&host_);
        ASSERT_EQ(session.createWorkers(20), 1);
        EXPECT_EQ(session.workers.size(), 20u);
        for (auto& worker : session.workers) {
            EXPECT_TRUE(worker->waitUntilParked(std::chrono::seconds(5)));
            EXPECT_EQ(worker->getState(), STATE_IDLE);
        }
        EXPECT_EQ(session.createWorkers(0), 0);
        session.deleteWorkers();
        EXPECT_TRUE(session.workers.empty());
    }
    servePage("/index.html");
    URL_TASK::failThreadStarts(3);
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"), {}, 3);
    URL_TASK::failThreadStarts(0);
    EXPECT_EQ(site_.requestCount(), 0u);
    ASSERT_FALSE(host_.messages().empty());
    EXPECT_EQ(host_.messages().back(), NOTHING_DOWNLOADED);
}

// Cancel while a worker waits on a silent server: everything stops without
// waiting for the network, and no partial file is left behind.
TEST_F(CrawlSessionTest, CancelDuringABlockedDownloadLeavesNoPartialFile) {
    site_.server().Get("/stuck.bin", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(8000, "application/octet-stream",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         site_.waitForRelease(std::chrono::seconds(30));
                                         return false;
                                     }
                                     sink.write(std::string(1000, 'x').data(), 1000);
                                     return true;
                                 });
    });
    TWebSession session(&host_);
    ASSERT_EQ(session.start(site_.url("/stuck.bin"), jobPath_, 3), 1);
    session.enableProgress();
    session.resumeAll();
    std::string file = localFile(site_.url("/stuck.bin"));
    ASSERT_TRUE(waitFor([&] {
        for (const RowReport& report : host_.grid.reports()) {
            if (report.percent > 0) {
                return true;
            }
        }
        return false;
    }));
    // The body goes to the partial file; the final name appears only at its end.
    const std::string partial = PartialDownloadPath(file);
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(file));
    session.hardPauseAll();
    session.deleteWorkers();
    session.terminate();
    EXPECT_EQ(session.getState(), STATE_STOPPED);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(finished_, 0);
    site_.release();
}

// A page its worker finishes and rewrites just as a cancel pauses the job is
// never taken back by the session thread: when the workers go, it is, so the
// link repair knows its local links and none is left to a file that never
// came.
TEST_F(CrawlSessionTest, APageFinishedAsACancelComesKeepsNoDeadLink) {
    servePage("/index.html", "<html><head><title>i</title></head><body>"
                             "<a href=\"next.html\">n</a></body></html>");
    servePage("/next.html");
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    // Links are put to the user page by page, but not those of a page taken
    // back as the job ends.
    download().ENABLE_EDIT = 1;
    download().DOWN_LAY = 3;
    std::atomic<int> audits{0};
    host_.onAudit = [&audits](std::vector<std::string>&) { ++audits; };
    TWebSession session(&host_);
    std::atomic<bool> paused{false};
    // The pause comes while the worker ends its page, after the rewrite.
    host_.grid.onReport = [&](const RowReport& report) {
        if (report.url == "Complete" && !paused.exchange(true)) {
            session.pauseAll();
        }
    };
    ASSERT_EQ(session.start(site_.url("/index.html"), jobPath_, 1), 1);
    session.enableProgress();
    session.resumeAll();
    ASSERT_TRUE(waitFor([&] { return paused.load(); }));
    ASSERT_TRUE(session.waitUntilParked(std::chrono::seconds(5)));
    session.hardPauseAll();
    session.deleteWorkers();
    session.repairLinks();
    session.terminate();
    const std::string next = localFile(site_.url("/next.html"));
    EXPECT_FALSE(fs::exists(next));
    const std::string index = readWholeFile(localFile(site_.url("/index.html")));
    EXPECT_NE(index.find("href=\"" + site_.url("/next.html") + "\""), std::string::npos) << index;
    EXPECT_EQ(index.find("href=\"next.html\""), std::string::npos) << index;
    EXPECT_EQ(session.processedPages.load(), 1u);
    EXPECT_EQ(audits.load(), 0);
    EXPECT_EQ(finished_, 0);
}

// A page rewritten after one of its link targets was given up links to it
// absolute at once: the link repair has nothing to rewrite in it, and the
// project's records list it as a page whose link was made absolute (so a
// later run that gets the file makes the link local).
TEST_F(CrawlSessionTest, PagesRewrittenAfterAGiveUpLinkToItAbsoluteAtOnce) {
    servePage("/index.html",
              "<html><head><title>i</title></head><body>"
              "<a href=\"gone.html\">g</a><a href=\"later.html\">l</a></body></html>");
    servePage("/later.html", "<html><head><title>l</title></head><body>"
                             "<a href=\"gone.html#part\">g</a></body></html>");
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    TWebSession session(&host_);
    // One worker: the missing page is given up before later.html comes.
    crawl(session, site_.url("/index.html"), {}, 1);
    ASSERT_EQ(finished_, 1);
    EXPECT_EQ(session.failedCount.load(), 1u);
    const std::string later = localFile(site_.url("/later.html"));
    const std::string index = localFile(site_.url("/index.html"));
    EXPECT_NE(readWholeFile(later).find("href=\"" + site_.url("/gone.html") + "#part\""),
              std::string::npos)
        << readWholeFile(later);
    EXPECT_NE(readWholeFile(index).find("href=\"" + site_.url("/gone.html") + "\""),
              std::string::npos)
        << readWholeFile(index);
    const std::string state = temp_.str() + "/site/" + std::string(PROJECT_STATE_FOLDER) + "/";
    const std::string repaired = readWholeFile(state + std::string(LINK_PAGES_NAME));
    EXPECT_NE(repaired.find(index), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find(later), std::string::npos) << repaired;
    const std::string absolute = readWholeFile(state + std::string(ABSOLUTE_LINKS_NAME));
    EXPECT_NE(absolute.find(index), std::string::npos) << absolute;
    EXPECT_NE(absolute.find(later), std::string::npos) << absolute;
}

// A whole site crawled in web-host mode: every file lands in the mirror,
// every rewritten link reaches a file of the mirror, and the job file lists
// every page as done.
TEST_F(CrawlSessionTest, WholeSiteIsMirroredAndLinkedLocally) {
    const fs::path www = temp_.path() / "www";
    test_support::TestHttpServer site(test_support::TestHttpServerOptions{false, www.string()});
    const bench::GeneratedSite generated = bench::generateSite(www, 80);
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    TWebSession session(&host_);
    crawl(session, site.url("/index.html"), {}, 5);
    EXPECT_TRUE(host_.messages().empty());
    EXPECT_EQ(finished_, 1);

    for (const std::string& path : generated.paths) {
        EXPECT_TRUE(fs::exists(localFile(site.url(path)))) << path;
    }
    std::size_t links = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder())) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        CHtmlFile page;
        ASSERT_EQ(page.Load(entry.path().string()), 0);
        for (const char* attribute : {"href", "src"}) {
            for (const HTML_ITEM& item : page.GetAttributes(attribute)) {
                if (item.value.starts_with("./") || item.value.starts_with("../")) {
                    ++links;
                    fs::path target = (entry.path().parent_path() / item.value).lexically_normal();
                    EXPECT_TRUE(fs::is_regular_file(target)) << entry.path() << ": " << item.value;
                } else if (!item.value.empty()) {
                    ADD_FAILURE() << entry.path() << " kept a link to the web: " << item.value;
                }
            }
        }
        EXPECT_NE(page.Text().find(PAGE_ERROR_SCRIPT), std::string::npos) << entry.path();
    }
    EXPECT_GT(links, generated.pages * 3);

    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.status, JOB_STATUS_FINISHED);
    EXPECT_EQ(job.root, site.url("/index.html"));
    std::set<std::string> done;
    for (const std::string& line : job.done) {
        done.insert(parseUrlLine(line).text);
    }
    for (std::size_t i = 0; i < generated.pages; ++i) {
        EXPECT_TRUE(done.count(site.url(generated.paths[i]))) << generated.paths[i];
    }
}

// Every local link of every page names a file of the mirror; links to what
// never came (a dead server, the files cut off by the limit) and to pages
// outside the scope carry their web address with their fragment, and no
// folder stays behind for a failed download.
TEST_F(CrawlSessionTest, EveryLocalLinkNamesAFileAtTheEndOfTheJob) {
    const std::string dead = "http://127.0.0.1:1";
    servePage("/index.html",
              "<html><head><title>i</title></head><body>"
              "<a href=\"a.html#s1\">a</a><a href=\"b.html\">b</a><a href=\"c.html\">c</a>"
              "<a href=\"" +
                  dead +
                  "/deep/gone.html#x\">gone</a>"
                  "<img src=\"" +
                  dead +
                  "/img/deep/p.gif\">"
                  "<a href=\"http://127.0.0.2:9/other.html#o\">other</a>"
                  "<a href=\"./\">self folder</a></body></html>");
    for (const char* path : {"/a.html", "/b.html", "/c.html"}) {
        servePage(path, "<html><body><a href=\"index.html#top\">up</a></body></html>");
    }
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    download().ENABLE_LIMIT = 1;
    download().MAX_FILE_NUM = 4;
    TWebSession session(&host_);
    crawl(session, site_.url("/index.html"));
    ASSERT_EQ(finished_, 1);

    std::size_t local = 0;
    std::size_t absolute = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder())) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        CHtmlFile page;
        ASSERT_EQ(page.Load(entry.path().string()), 0);
        for (const char* attribute : {"href", "src"}) {
            for (const HTML_ITEM& item : page.GetAttributes(attribute)) {
                if (item.value.starts_with("http://")) {
                    ++absolute;
                    continue;
                }
                const std::string value = item.value.substr(0, item.value.find('#'));
                if (value.empty()) {
                    continue;
                }
                ++local;
                EXPECT_TRUE(fs::is_regular_file(entry.path().parent_path() / value))
                    << entry.path() << ": " << item.value;
            }
        }
    }
    EXPECT_GT(local, 0u);
    const std::string index = readWholeFile(localFile(site_.url("/index.html")));
    const std::string kept[] = {dead + "/deep/gone.html#x", dead + "/img/deep/p.gif",
                                "http://127.0.0.2:9/other.html#o"};
    for (const std::string& link : kept) {
        EXPECT_NE(index.find("\"" + link + "\""), std::string::npos) << link << " in " << index;
    }
    // index, and three of a, b, c, default page and picture: some were cut
    // off by the limit, and their links went back to the web too.
    EXPECT_GE(absolute, 4u);
    EXPECT_FALSE(fs::exists(fs::path(sourceFolder()) / "127.0.0.1" / "deep"));
    EXPECT_FALSE(fs::exists(fs::path(sourceFolder()) / "127.0.0.1" / "img"));
}

// Row stops (the Stop of a progress-grid row) asked from another thread in
// a loop while a crawl runs: each is carried out by the session thread
// between its passes, so nothing races the dispatch (a ThreadSanitizer build
// runs this test too). Stopped URLs are dropped, not failed; every file left
// in the mirror is whole, and at the end every worker has a thread and no
// row stays taken.
TEST_F(CrawlSessionTest, RowStopsDuringACrawlLeaveWholeFilesAndFreeRows) {
    static constexpr int PAGES = 30;
    static constexpr std::size_t CHUNK = 512;
    static constexpr std::size_t CHUNKS = 8;
    // Bodies come in chunks with short pauses, so that workers are caught in
    // the middle of transfers. The handlers own what they send: the server
    // may still be writing when a stopped worker has closed its connection.
    auto slowBody = [](std::shared_ptr<const std::string> body, const char* type) {
        return [body, type](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                body->size(), type, [body](size_t offset, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    const std::size_t size = std::min(CHUNK, body->size() - offset);
                    return sink.write(body->data() + offset, size);
                });
        };
    };
    std::string index = "<html><head><title>i</title></head><body>";
    for (int i = 0; i < PAGES; ++i) {
        index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
    }
    index += "</body></html>";
    servePage("/index.html", index);
    const auto picture = std::make_shared<const std::string>(CHUNK * CHUNKS, 'g');
    for (int i = 0; i < PAGES; ++i) {
        const std::string n = std::to_string(i);
        std::string page =
            "<html><head><title>p" + n + "</title></head><body><img src=\"r" + n + ".gif\">";
        page += std::string(CHUNK * CHUNKS - page.size() - 14, 'x') + "</body></html>";
        site_.server().Get("/p" + n + ".html",
                           slowBody(std::make_shared<const std::string>(page), "text/html"));
        site_.server().Get("/r" + n + ".gif", slowBody(picture, "image/gif"));
    }

    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    TWebSession session(&host_);
    session.setFinishHandler([this](TWebSession&, int32_t) { ++finished_; });
    ASSERT_EQ(session.start(site_.url("/index.html"), jobPath_, 5), 1);
    session.enableProgress();
    session.resumeAll();
    // The root page first: a job whose root is stopped has nothing.
    ASSERT_TRUE(waitFor([&] { return session.parsedPageCount.load() > 0; }));

    std::size_t stops = 0;
    std::size_t stopsOfTransfers = 0;
    for (int round = 0; round < 2000 && session.getState() != STATE_STOPPED; ++round) {
        // The worker of one busy row, as the grid's context menu finds it.
        const void* owner = host_.grid.ownerOfRow(round % host_.grid.rowCount());
        for (const auto& worker : session.workers) {
            if (owner == nullptr || static_cast<const void*>(worker.get()) != owner) {
                continue;
            }
            stopsOfTransfers += worker->getState() == STATE_RUNNING ? 1 : 0;
            if (round % 2 == 0) {
                session.restartWorker(*worker);
            } else {
                session.requestRowStop(*worker);
            }
            ++stops;
        }
        // Some transfers are stopped, others go through.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waitFor([&] { return session.getState() == STATE_STOPPED; }));
    session.stopThread();

    EXPECT_GT(stops, 0u);
    EXPECT_GT(stopsOfTransfers, 0u);
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(session.failedCount.load(), 0u);
    for (int32_t row = 0; row < host_.grid.rowCount(); ++row) {
        EXPECT_EQ(host_.grid.ownerOfRow(row), nullptr) << row;
    }
    for (const auto& worker : session.workers) {
        EXPECT_TRUE(worker->hasThread());
        EXPECT_EQ(worker->getState(), STATE_IDLE);
    }
    std::size_t pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".gif") {
            EXPECT_EQ(readWholeFile(entry.path().string()), *picture) << name;
        } else if (entry.path().extension() == ".html") {
            ++pages;
            EXPECT_TRUE(readWholeFile(entry.path().string()).ends_with("</body></html>")) << name;
        }
    }
    EXPECT_GE(pages, 1u);
    EXPECT_EQ(pages, session.parsedPageCount.load());
}

// Suspend and Resume of the whole session (Refresh does both) pause and
// resume the transfers; an idle worker stays idle, rather than being sent
// into a transfer it has no URL for and failing its last URL again.
TEST_F(CrawlSessionTest, SuspendAndResumeLeaveIdleWorkersIdle) {
    site_.server().Get("/slow.gif", [this](const httplib::Request&, httplib::Response& res) {
        site_.waitForRelease(std::chrono::seconds(30));
        res.set_content("slow", "image/gif");
    });
    // A page's resources are queued only with its page links.
    servePage("/index.html",
              "<html><body><a href=\"index.html\">i</a><img src=\"slow.gif\"></body></html>");
    TWebSession session(&host_);
    session.setFinishHandler([this](TWebSession&, int32_t) { ++finished_; });
    ASSERT_EQ(session.start(site_.url("/index.html"), jobPath_, 3), 1);
    session.enableProgress();
    session.resumeAll();
    ASSERT_TRUE(waitFor([&] {
        return session.parsedPageCount.load() >= 1 && site_.requestCount("/slow.gif") == 1;
    }));
    auto countIn = [&](int32_t state) {
        return std::count_if(session.workers.begin(), session.workers.end(),
                             [state](const auto& worker) { return worker->getState() == state; });
    };
    ASSERT_EQ(countIn(STATE_IDLE), 2);
    session.pauseAll();
    EXPECT_EQ(countIn(STATE_PAUSED), 1);
    session.resumeAll();
    EXPECT_EQ(countIn(STATE_IDLE), 2);
    EXPECT_EQ(countIn(STATE_RUNNING), 1);
    site_.release();
    ASSERT_TRUE(waitFor([&] { return session.getState() == STATE_STOPPED; }));
    session.stopThread();
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(session.failedCount.load(), 0u);
    EXPECT_EQ(readWholeFile(localFile(site_.url("/slow.gif"))), "slow");
}

// With no session thread running (not started yet, or the job over) a row
// stop is carried out at once by the caller: the worker gets a new idle
// thread.
TEST_F(CrawlSessionTest, RowStopWithoutASessionThreadRunsAtOnce) {
    TWebSession session(&host_);
    ASSERT_EQ(session.createWorkers(2), 1);
    for (auto& worker : session.workers) {
        ASSERT_TRUE(worker->waitUntilParked(std::chrono::seconds(5)));
    }
    session.restartWorker(*session.workers[0]);
    session.requestRowStop(*session.workers[1]);
    for (auto& worker : session.workers) {
        EXPECT_TRUE(worker->hasThread());
        EXPECT_TRUE(worker->waitUntilParked(std::chrono::seconds(5)));
        EXPECT_EQ(worker->getState(), STATE_IDLE);
    }
    session.deleteWorkers();

    // After the job: the stop no longer waits for a loop that has ended.
    servePage("/index.html");
    TWebSession done(&host_);
    crawl(done, site_.url("/index.html"));
    ASSERT_EQ(finished_, 1);
    done.restartWorker(*done.workers[0]);
    EXPECT_TRUE(done.workers[0]->hasThread());
    EXPECT_EQ(done.workers[0]->getState(), STATE_IDLE);
}

TEST_F(CrawlSessionTest, RootResourceGoesToTheResourceQueue) {
    TWebSession session(&host_);
    session.addRootUrl(site_.url("/x.jpg"));
    EXPECT_TRUE(session.rootUrl.text.empty());
    EXPECT_FALSE(session.resourceQueue.isExhausted());
    EXPECT_TRUE(session.pageQueue.isExhausted());
}

// The same page linked three times is queued three times; while one worker
// fetches it, the copies handed out meanwhile end at once (as they would
// for a file on disk) instead of fetching it again beside it.
TEST_F(CrawlSessionTest, APageLinkedTwiceIsFetchedOnceWhileItIsInFlight) {
    servePage("/index.html",
              "<html><body><a href=\"held.html\">1</a><a href=\"held.html\">2</a>"
              "<a href=\"held.html\">3</a><a href=\"other.html\">o</a></body></html>");
    servePage("/other.html");
    site_.server().Get("/held.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(PAGE.size(), "text/html",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         sink.write(PAGE.data(), 10);
                                         return true;
                                     }
                                     site_.waitForRelease(std::chrono::seconds(20));
                                     sink.write(PAGE.data() + offset, PAGE.size() - offset);
                                     return true;
                                 });
    });
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    TWebSession session(&host_);
    session.setFinishHandler([this](TWebSession&, int32_t) { ++finished_; });
    ASSERT_EQ(session.start(site_.url("/index.html"), jobPath_, 3), 1);
    session.enableProgress();
    session.resumeAll();
    // Root, three copies of the held page and the other page handed out.
    EXPECT_TRUE(waitFor([&] { return session.dispatchedCount.load() >= 5; }));
    site_.release();
    ASSERT_TRUE(waitFor([&] { return session.getState() == STATE_STOPPED; }));
    session.stopThread();
    EXPECT_EQ(site_.requestCount("/held.html"), 1u);
    EXPECT_EQ(finished_, 1);
    EXPECT_NE(readWholeFile(localFile(site_.url("/held.html"))).find("page</body></html>"),
              std::string::npos);
}

// A queue file that cannot grow (the disk is full; here the process may not
// write files over 12 KB) ends the job at once: the workers stop, the host
// shows the queue-file message, the job file says URLs are still queued, no
// partial file is left and the download that did not fit is gone.
TEST_F(CrawlSessionTest, AQueueThatCannotBeWrittenEndsTheJobWithTheQueueFileMessage) {
    constexpr int PAGES = 60;
    constexpr int PICTURES = 10;
    std::string index = "<html><body><a href=\"big.html\">big</a>";
    for (int n = 0; n < PAGES; ++n) {
        index += "<a href=\"p/" + std::to_string(n) + ".html\">" + std::to_string(n) + "</a>";
    }
    servePage("/index.html", index + "</body></html>");
    servePage("/big.html", "<html><body>" + std::string(40 * 1024, 'b') + "</body></html>");
    site_.server().Get(R"(/p/(\d+)\.html)",
                       [](const httplib::Request& req, httplib::Response& res) {
                           // A page queues its pictures only when it has a
                           // page link too.
                           std::string page = "<html><body><a href=\"../index.html\">i</a>";
                           for (int k = 0; k < PICTURES; ++k) {
                               page += "<img src=\"../pictures/picture-" + req.matches[1].str() +
                                       "-" + std::to_string(k) + ".png\">";
                           }
                           res.set_content(page + "</body></html>", "text/html");
                       });
    site_.server().Get(R"(/pictures/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(100, 'i'), "image/png");
    });
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    system().CONNECT_TRY = 0;
    TWebSession session(&host_);
    {
        test_support::ScopedFileSizeLimit full(12 * 1024);
        crawl(session, site_.url("/index.html"));
    }
    EXPECT_TRUE(session.resourceQueue.failed() || session.pageQueue.failed());
    ASSERT_FALSE(host_.messages().empty());
    EXPECT_EQ(host_.messages().back(), BUFFER_FILE_CREATE_FAILED);
    EXPECT_EQ(host_.removals(), 1);
    EXPECT_EQ(finished_, 0);
    for (const auto& worker : session.workers) {
        EXPECT_EQ(worker->getState(), STATE_IDLE);
    }

    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.status, JOB_STATUS_QUEUED);
    EXPECT_EQ(job.root, site_.url("/index.html"));
    EXPECT_FALSE(job.done.empty());

    EXPECT_FALSE(fs::exists(localFile(site_.url("/big.html"))));
    std::size_t pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(IsPartialDownloadName(name)) << entry.path();
        if (entry.path().extension() == ".png") {
            ++pictures;
            EXPECT_EQ(readWholeFile(entry.path().string()), std::string(100, 'i')) << entry.path();
        }
    }
    EXPECT_GT(pictures, 0u);
    EXPECT_LT(pictures, static_cast<std::size_t>(PAGES * PICTURES));
}

// A second session on the same job path follows the links of the pages it
// finds on disk (the root included) from what the first one recorded, and a
// page that is on disk but was never processed (a run that ended abruptly
// after its download) is processed now: its links become local and what it
// links to is fetched. Nothing on disk is fetched again.
TEST_F(CrawlSessionTest, ASecondSessionFollowsThePagesOnDiskAndProcessesUnprocessedOnes) {
    download().DOWN_MODE = DOWN_MODE_SAME_HOST;
    servePage("/index.html", "<html><body><a href=\"a.html\">a</a><a href=\"b.html\">b</a>"
                             "<a href=\"c.html\">c</a></body></html>");
    servePage("/a.html");
    site_.script("/b.html", {{404, "gone"}, {200, PAGE}});
    site_.script("/c.html", {{404, "gone"}});
    servePage("/d.html");
    {
        TWebSession first(&host_);
        crawl(first, site_.url("/index.html"));
    }
    ASSERT_TRUE(fs::exists(localFile(site_.url("/a.html"))));
    ASSERT_FALSE(fs::exists(localFile(site_.url("/b.html"))));
    ASSERT_FALSE(fs::exists(localFile(site_.url("/c.html"))));
    // c.html as a download that was never processed: its link still points
    // to the web.
    std::ofstream(localFile(site_.url("/c.html")))
        << "<html><body><a href=\"" + site_.url("/d.html") + "\">d</a></body></html>";

    TWebSession second(&host_);
    crawl(second, site_.url("/index.html"));
    EXPECT_EQ(site_.requestCount("/index.html"), 1u);
    EXPECT_EQ(site_.requestCount("/a.html"), 1u);
    EXPECT_EQ(site_.requestCount("/b.html"), 2u); // missing after the first session
    EXPECT_EQ(site_.requestCount("/c.html"), 1u); // on disk for the second
    EXPECT_EQ(site_.requestCount("/d.html"), 1u);
    EXPECT_TRUE(fs::exists(localFile(site_.url("/b.html"))));
    EXPECT_TRUE(fs::exists(localFile(site_.url("/d.html"))));
    const std::string c = readWholeFile(localFile(site_.url("/c.html")));
    EXPECT_EQ(c.find(site_.url("/d.html")), std::string::npos) << c;
    EXPECT_NE(c.find("d.html\">d</a>"), std::string::npos) << c;
    // The root links to b.html locally again.
    const std::string root = readWholeFile(localFile(site_.url("/index.html")));
    EXPECT_EQ(root.find("http://"), std::string::npos) << root;
}

} // namespace
} // namespace lumetta

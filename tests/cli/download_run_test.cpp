// The run of one download in-process: how a job that got nothing and a
// cancelled job end, with their exit codes and the files they leave.
#include "cli/download_run.h"

#include "cli/cli_arguments.h"
#include "engine/download_target.h"
#include "engine/web_session.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "http/fetcher.h"
#include "job/job_file.h"
#include "job/job_path.h"
#include "job/options_store.h"
#include "platform/test_temp_folder.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace lumetta::cli {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CliDownloadRunTest : public ::testing::Test {
protected:
    CliDownloadRunTest() : tmpdir_("TMPDIR", temp_.str()) {
        streams_.out = std::tmpfile();
        streams_.err = std::tmpfile();
        streams_.in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ~CliDownloadRunTest() override {
        std::fclose(streams_.out);
        std::fclose(streams_.err);
        ::close(streams_.in);
        OptionsStore::instance().loadDefaults();
        ApplyProxySettings(DownloadOptions{});
    }

    // A request as main() builds it from the arguments.
    CliRequest request(const std::string& url, const std::string& savePath,
                       std::vector<std::string> options = {}) {
        std::vector<std::string> args{url, savePath, "--threads", "3"};
        args.insert(args.end(), options.begin(), options.end());
        ParseOutcome parsed = parseArguments(args, loadStartingOptions());
        EXPECT_TRUE(parsed.ok) << parsed.error;
        EXPECT_TRUE(validateRootUrl(parsed.request.url));
        EXPECT_TRUE(validateSavePath(parsed.request.savePath));
        return parsed.request;
    }

    // Forgets what the runs so far printed.
    void emptyOut() {
        std::fflush(streams_.out);
        ASSERT_EQ(::ftruncate(fileno(streams_.out), 0), 0);
        std::rewind(streams_.out);
    }

    std::string localFile(const std::string& savePath, const std::string& url) const {
        const std::string jobPath = jobPathFromSavePath(savePath);
        return LocalPathForUrl(NamingContext{jobPath.substr(0, jobPath.rfind('/'))},
                               FoldQuery(url));
    }

    testing::TestTempFolder temp_;
    testing::ScopedEnv tmpdir_;
    RunStreams streams_;
    TestHttpServer site_;
};

// The main thread waits on the interrupt signal between display refreshes;
// the end of the job wakes it. A wake must end the wait (the limit here
// is far beyond the test's own time-out) without reading as a cancel, from
// any thread, and a real request must still read as one.
TEST(InterruptSignalWake, EndsAWaitWithoutRequestingACancel) {
    InterruptSignal interrupt;
    interrupt.wake();
    EXPECT_FALSE(interrupt.wait(std::chrono::hours(1)));
    std::thread waker([&interrupt] { interrupt.wake(); });
    EXPECT_FALSE(interrupt.wait(std::chrono::hours(1)));
    waker.join();
    EXPECT_FALSE(interrupt.requested());
    interrupt.request();
    EXPECT_TRUE(interrupt.wait(std::chrono::hours(1)));
}

TEST_F(CliDownloadRunTest, AJobThatGotNoPageExitsOneWithTheEndOfJobMessage) {
    site_.server().Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\x89PNG not a page", "image/png");
    });
    const std::string savePath = temp_.str() + "/books/picture.job";
    fs::create_directories(temp_.path() / "books");
    std::ofstream(savePath) << "an old job";
    InterruptSignal interrupt;

    const int code = runDownload(request(site_.url("/picture.png"), savePath), ProgressStyle::Plain,
                                 streams_, interrupt);
    EXPECT_EQ(code, EXIT_JOB_FAILED);
    EXPECT_FALSE(fs::exists(savePath)); // deleted before the start, as the flows do
    EXPECT_NE(contents(streams_.err).find("lumetta-cli: " + std::string(NO_PAGE_DOWNLOADED)),
              std::string::npos);
    EXPECT_NE(contents(streams_.out).find("Failed: 0 pages"), std::string::npos);
    EXPECT_FALSE(fs::exists(jobPathFromSavePath(savePath)));
}

// URLs given up are counted in the summary and listed, one per line with
// their status, in failed.txt; a later run without failures leaves no
// failed.txt, and a root answered with 404 is a job that got nothing.
TEST_F(CliDownloadRunTest, FailedUrlsAreCountedAndListedInFailedTxt) {
    site_.script("/index.html", {{200, "<html><body><a href=\"missing.html\">m</a>"
                                       "<a href=\"ok.html\">o</a></body></html>"}});
    // Missing in the first run only: the rerun looks for what is missing,
    // finds it this time and has no failure.
    site_.script("/missing.html", {{404, "<html>Not Found</html>"}, {200, "<html>back</html>"}});
    site_.script("/ok.html", {{200, "<html>ok</html>"}});
    site_.script("/nothing.html", {{404, "<html>Not Found</html>"}});
    const std::vector<std::string> options{"--mode", "2", "--output", "none"};
    const std::string savePath = temp_.str() + "/books/site.job";
    const std::string jobPath = jobPathFromSavePath(savePath);
    const std::string failedTxt = jobPath.substr(0, jobPath.rfind('/')) + "/failed.txt";
    InterruptSignal interrupt;
    {
        SCOPED_TRACE("a missing page");
        const int code = runDownload(request(site_.url("/index.html"), savePath, options),
                                     ProgressStyle::Plain, streams_, interrupt);
        const std::string out = contents(streams_.out);
        EXPECT_EQ(code, EXIT_FINISHED) << out << contents(streams_.err);
        EXPECT_NE(out.find("Finished: 2 pages, 2 files, 1 failed, "), std::string::npos) << out;
        EXPECT_NE(out.find("Failures:   " + failedTxt + "\n"), std::string::npos) << out;
        EXPECT_EQ(readText(failedTxt), site_.url("/missing.html") + " 404\n");
        EXPECT_FALSE(fs::exists(localFile(savePath, site_.url("/missing.html"))));
    }
    {
        SCOPED_TRACE("a rerun without failures");
        emptyOut();
        const int code = runDownload(request(site_.url("/index.html"), savePath, options),
                                     ProgressStyle::Plain, streams_, interrupt);
        const std::string out = contents(streams_.out);
        EXPECT_EQ(code, EXIT_FINISHED) << out;
        EXPECT_NE(out.find(", 0 failed, "), std::string::npos) << out;
        EXPECT_EQ(out.find("Failures:"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(failedTxt));
        EXPECT_TRUE(fs::exists(localFile(savePath, site_.url("/missing.html"))));
    }
    {
        SCOPED_TRACE("a root that is not found");
        emptyOut();
        const int code = runDownload(request(site_.url("/nothing.html"), savePath, options),
                                     ProgressStyle::Plain, streams_, interrupt);
        const std::string out = contents(streams_.out);
        EXPECT_EQ(code, EXIT_JOB_FAILED) << out;
        EXPECT_NE(contents(streams_.err).find(std::string(NO_PAGE_DOWNLOADED)), std::string::npos);
        EXPECT_NE(out.find("Failed: 0 pages, 0 files, 1 failed, "), std::string::npos) << out;
        EXPECT_EQ(readText(failedTxt), site_.url("/nothing.html") + " 404\n");
    }
    EXPECT_EQ(site_.requestCount("/missing.html"), 2u);
    EXPECT_EQ(site_.requestCount("/ok.html"), 1u);
    EXPECT_EQ(site_.requestCount("/nothing.html"), 1u);
}

// The root page sends part of its body and then holds the rest back, so the
// cancel comes while a worker is in the middle of a transfer.
// Save paths whose names give one project name share a project folder: a
// run warns when the folder holds the job file of another name, and not
// when it holds only its own.
TEST_F(CliDownloadRunTest, AJobOfAnotherNameInTheProjectFolderIsWarnedOf) {
    site_.script("/index.html", {{200, "<html><body>home</body></html>"}});
    const std::vector<std::string> options{"--mode", "2", "--output", "none", "--quiet"};
    InterruptSignal interrupt;
    const std::string warning = "warning: the job site.html shares its project folder and mirror "
                                "with the job site.job";
    const struct {
        const char* name;
        bool warned;
    } rows[] = {{"site.job", false}, {"site.job", false}, {"site.html", true}};
    for (const auto& row : rows) {
        std::fflush(streams_.err);
        ASSERT_EQ(::ftruncate(fileno(streams_.err), 0), 0);
        std::rewind(streams_.err);
        const int code = runDownload(
            request(site_.url("/index.html"), temp_.str() + "/books/" + row.name, options),
            ProgressStyle::Quiet, streams_, interrupt);
        EXPECT_EQ(code, EXIT_FINISHED) << row.name;
        EXPECT_EQ(contents(streams_.err).find(warning) != std::string::npos, row.warned)
            << row.name << ": " << contents(streams_.err);
    }
}

TEST_F(CliDownloadRunTest, CancelStopsTheWorkersAndWritesTheJobFileAndShortcut) {
    auto body = std::make_shared<const std::string>(100000, 'x');
    site_.server().Get(
        "/index.html", [this, body](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body->size(), "text/html",
                                     [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(body->data(), 1000);
                                             return true;
                                         }
                                         site_.waitForRelease(std::chrono::seconds(60));
                                         return false;
                                     });
        });
    const std::string savePath = temp_.str() + "/books/site.job";
    const std::string url = site_.url("/index.html");
    InterruptSignal interrupt;
    int code = -1;
    std::thread run([&] {
        code = runDownload(request(url, savePath), ProgressStyle::Plain, streams_, interrupt);
    });
    // Bounded wait for the request to arrive; the cancel is then requested
    // as Ctrl+C would request it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (site_.requestCount("/index.html") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(site_.requestCount("/index.html"), 1u);
    interrupt.request();
    run.join();
    site_.release();

    EXPECT_EQ(code, EXIT_CANCELLED);
    const std::string jobPath = jobPathFromSavePath(savePath);
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath, job)) << contents(streams_.err);
    EXPECT_EQ(job.root, url);
    EXPECT_TRUE(job.done.empty()); // the root never landed
    const std::string sourceFolder = jobPath.substr(0, jobPath.rfind('/'));
    EXPECT_TRUE(fs::exists(sourceFolder + "/ShortCut RootPage.desktop"));
    // The transfer cut short left no partial file behind.
    EXPECT_FALSE(fs::exists(localFile(savePath, url)));
    const std::string out = contents(streams_.out);
    EXPECT_NE(out.find("Cancelled: 0 pages"), std::string::npos) << out;
    EXPECT_NE(out.find("Job file:   " + jobPath), std::string::npos) << out;
}

} // namespace
} // namespace lumetta::cli

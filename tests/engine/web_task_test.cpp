#include "crawl_test_support.h"
#include "fake_session_host.h"

#include "engine/partial_download.h"
#include "engine/web_task.h"
#include "support/file_size_limit.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;
using testing::CrawlFixture;
using testing::readWholeFile;
using testing::RecordingGrid;
using testing::waitFor;

std::string bytes(std::size_t count, char seed) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<char>(seed + i % 23);
    }
    return out;
}

// One worker of a session that is never started: the session only gives the
// naming context, the test plays the session's part. In mode 0 the session
// processes no page, so files stay as served.
class WebTaskTest : public CrawlFixture {
protected:
    WebTaskTest() {
        download().DOWN_MODE = 0;
        session_.setJobPath(jobPath_);
        task_.reporter.setGrid(&grid_);
        task_.enableProgress();
        grid_.setRows(1);
        EXPECT_EQ(task_.createThread(&session_), 1);
    }
    ~WebTaskTest() override { task_.stopThread(); }

    // Starts the fetch of `path` on the test server and, when it could
    // begin, lets the worker run until the transfer ends. The final state.
    int32_t fetch(const std::string& path) {
        task_.assignUrl(site_.url(path));
        if (task_.beginExec() != 0) {
            return task_.getState();
        }
        task_.resume();
        EXPECT_TRUE(waitFor([&] {
            int32_t state = task_.getState();
            return state == STATE_DOWNLOADED || state == STATE_FAILED;
        }));
        return task_.getState();
    }

    int32_t lastPercent() {
        auto reports = grid_.reports();
        return reports.empty() ? -1 : reports.back().percent;
    }

    TestHttpServer site_;
    RecordingGrid grid_;
    TWebSession session_{nullptr};
    TWebTask task_;
};

struct BodyCase {
    const char* name;
    const char* path;
    int status;
    std::string body;
    bool chunked;
};

// Whatever the server sends as the body of a successful answer is what the
// file holds.
TEST_F(WebTaskTest, StoresTheBodyAsServed) {
    const BodyCase cases[] = {
        {"empty body", "/empty.html", 200, "", false},
        {"created", "/created.html", 201, "<p>made</p>", false},
        {"exactly two chunks", "/exact.bin", 200, bytes(2048, 'a'), false},
        {"no content length", "/chunked.html", 200, bytes(5000, 'k'), true},
        {"large body", "/large.bin", 200, bytes(3 * 1024 * 1024 + 7, 'z'), false},
    };
    for (const BodyCase& c : cases) {
        site_.server().Get(c.path, [&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            if (!c.chunked) {
                res.set_content(c.body, "application/octet-stream");
                return;
            }
            res.set_chunked_content_provider(
                "text/html", [&c](size_t offset, httplib::DataSink& sink) {
                    if (offset < c.body.size()) {
                        sink.write(c.body.data() + offset,
                                   std::min<std::size_t>(1500, c.body.size() - offset));
                    } else {
                        sink.done();
                    }
                    return true;
                });
        });
    }
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fetch(c.path), STATE_DOWNLOADED);
        EXPECT_EQ(task_.byteTotal, c.body.size());
        std::string file = task_.url.localPath;
        EXPECT_EQ(file, localFile(site_.url(c.path)));
        task_.endExec();
        EXPECT_EQ(task_.getState(), STATE_IDLE);
        EXPECT_EQ(readWholeFile(file), c.body);
        if (!c.body.empty() && !c.chunked) {
            EXPECT_EQ(lastPercent(), 100);
        }
    }
}

// An error status fails the fetch before a byte of its body is written, and
// the (empty) file goes with endExec: a 404 leaves no file.
TEST_F(WebTaskTest, ErrorStatusFailsTheFetchAndLeavesNoFile) {
    struct Row {
        const char* name;
        const char* path;
        int status;
        const char* retryAfter; // "" for none
        const char* reason;
        bool retryable;
    };
    const Row rows[] = {
        {"not found", "/missing.html", 404, "", "404", false},
        {"gone", "/gone.html", 410, "", "410", false},
        {"forbidden", "/secret.html", 403, "", "403", false},
        {"request time-out", "/slow.html", 408, "", "408", true},
        {"too many requests", "/busy.html", 429, "", "429", true},
        {"server error", "/broken.html", 500, "", "500", true},
        {"unavailable, short wait", "/wait.html", 503, "1", "503", true},
        {"unavailable, wait too long", "/later.html", 503, "61", "503", false},
        {"unavailable, wait as a date", "/date.html", 503, "Wed, 21 Oct 2015 07:28:00 GMT", "503",
         true},
    };
    for (const Row& row : rows) {
        site_.server().Get(row.path, [&row](const httplib::Request&, httplib::Response& res) {
            res.status = row.status;
            if (*row.retryAfter != '\0') {
                res.set_header("Retry-After", row.retryAfter);
            }
            res.set_content(std::string(3000, 'e'), "text/html");
        });
    }
    site_.server().Get("/moved.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/missing.html", 301);
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(fetch(row.path), STATE_FAILED);
        EXPECT_EQ(task_.failureReason(), row.reason);
        EXPECT_EQ(task_.retryable(), row.retryable);
        EXPECT_EQ(task_.byteTotal, 0u);
        const std::string file = task_.url.localPath;
        EXPECT_EQ(fs::exists(file) ? fs::file_size(file) : 0u, 0u) << "body written";
        task_.endExec();
        EXPECT_FALSE(fs::exists(file));
    }
    // The final status counts, not the redirect's.
    ASSERT_EQ(fetch("/moved.html"), STATE_FAILED);
    EXPECT_EQ(task_.failureReason(), "404");
    task_.endExec();
    EXPECT_FALSE(fs::exists(localFile(site_.url("/moved.html"))));
}

// The wait for a Retry-After runs on the worker's own thread at the start of
// the retry: a stop ends it at once, and no request is made before its time.
TEST_F(WebTaskTest, AStopEndsTheRetryAfterWait) {
    site_.script("/busy.html", {{503, "busy", {{"Retry-After", "60"}}}, {200, "<p>ok</p>"}});
    ASSERT_EQ(fetch("/busy.html"), STATE_FAILED);
    EXPECT_TRUE(task_.retryable());
    const std::string file = task_.url.localPath;
    const std::size_t reports = grid_.reports().size();
    // The session's retry decision; the new attempt starts its row at 0 %.
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return grid_.reports().size() > reports; }));
    EXPECT_EQ(lastPercent(), 0);
    EXPECT_TRUE(task_.stopThread()) << "the worker did not end within the stop wait";
    EXPECT_EQ(site_.requestCount("/busy.html"), 1u);
    task_.endExec();
    EXPECT_FALSE(fs::exists(file));
}

// Failures without a status are named by what went wrong.
TEST_F(WebTaskTest, FailuresWithoutAStatusAreNamed) {
    TestHttpServer closed;
    const std::string url = closed.url("/gone.html");
    closed.server().stop();
    task_.assignUrl(url);
    ASSERT_EQ(task_.beginExec(), 0);
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return task_.getState() == STATE_FAILED; }));
    EXPECT_EQ(task_.failureReason(), "connect");
    EXPECT_TRUE(task_.retryable());
    task_.endExec();

    site_.server().Get("/cut.bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(5000, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write(std::string(1000, 'c').data(), 1000);
                                     return false; // the connection closes mid-body
                                 });
    });
    ASSERT_EQ(fetch("/cut.bin"), STATE_FAILED);
    EXPECT_EQ(task_.failureReason(), "broken");
    EXPECT_TRUE(task_.retryable());
    task_.endExec();
    EXPECT_FALSE(fs::exists(localFile(site_.url("/cut.bin"))));
}

// In a mode that processes pages, the worker rewrites the page it has
// downloaded before it reports it done: scripts go, links become local, and
// the links are left for the session to queue and record. Other files stay
// as served.
TEST_F(WebTaskTest, AProcessedPageIsRewrittenByItsWorker) {
    download().DOWN_MODE = DOWN_MODE_ALL_LINKS;
    download().DOWN_LAY = 2;
    site_.script("/doc/page.html",
                 {{200, "<html><head><title>T</title><script>x()</script></head><body>"
                        "<a href=\"next.html#part\">n</a><img src=\"pic.png\"></body></html>"}});
    site_.script("/doc/notes.txt", {{200, "<a href=\"x.html\">"}});
    ASSERT_EQ(fetch("/doc/page.html"), STATE_DOWNLOADED);
    const RewrittenPage& page = task_.page;
    EXPECT_TRUE(page.rewritten);
    const std::string next = site_.url("/doc/next.html");
    const std::string pic = site_.url("/doc/pic.png");
    ASSERT_EQ(page.pageLinks.size(), 1u);
    EXPECT_EQ(page.pageLinks[0].substr(1), next);
    EXPECT_EQ(page.resourceLinks, std::vector<std::string>{pic});
    EXPECT_EQ(page.localLinks, (std::vector<std::string>{pic, next}));
    const std::string saved = readWholeFile(task_.url.localPath);
    EXPECT_EQ(saved.find("x()"), std::string::npos);
    EXPECT_NE(saved.find("href=\"./next.html#part\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("src=\"./pic.png\""), std::string::npos) << saved;
    EXPECT_EQ(grid_.reports().back().url, "Complete");
    task_.endExec();

    ASSERT_EQ(fetch("/doc/notes.txt"), STATE_DOWNLOADED);
    EXPECT_FALSE(task_.page.rewritten);
    EXPECT_EQ(readWholeFile(task_.url.localPath), "<a href=\"x.html\">");
    task_.endExec();
}

// A blank in a link is sent as "%20"; the file keeps the name the naming
// rules give the URL as queued.
TEST_F(WebTaskTest, UrlWithABlankIsRequestedEncoded) {
    site_.script("/my page.htm", {{200, "<p>found</p>"}});
    ASSERT_EQ(fetch("/my page.htm?q=a b"), STATE_DOWNLOADED);
    task_.endExec();
    const auto requests = site_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/my%20page.htm?q=a%20b");
    EXPECT_EQ(readWholeFile(localFile(site_.url("/my page.htm?q=a b"))), "<p>found</p>");
}

TEST_F(WebTaskTest, FileSizeLimitRefusesOnlyWhenLimitsAreOn) {
    const std::string body = bytes(6 * 1024 * 1024, 'L');
    site_.server().Get("/huge.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    download().ENABLE_LIMIT = 1;
    download().MAX_FILE_SIZE = 5;
    EXPECT_EQ(fetch("/huge.bin"), STATE_FAILED);
    EXPECT_EQ(task_.failureReason(), "size-limit");
    EXPECT_FALSE(task_.retryable());
    EXPECT_FALSE(fs::exists(task_.url.localPath));
    task_.endExec();
    EXPECT_FALSE(fs::exists(task_.url.localPath));

    download().ENABLE_LIMIT = 0;
    ASSERT_EQ(fetch("/huge.bin"), STATE_DOWNLOADED);
    task_.endExec();
    EXPECT_EQ(fs::file_size(task_.url.localPath), body.size());
}

TEST_F(WebTaskTest, ExistingFileIsNeverFetchedAgain) {
    std::string file = localFile(site_.url("/kept.html"));
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "";
    EXPECT_EQ(fetch("/kept.html"), STATE_IDLE);
    EXPECT_EQ(task_.lastError, FETCH_ERR_EXISTS);
    EXPECT_EQ(site_.requestCount("/kept.html"), 0u);
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(WebTaskTest, EmptyUrlStartsNothing) {
    EXPECT_EQ(task_.assignUrl(""), 0);
    EXPECT_TRUE(task_.url.text.empty());
    EXPECT_EQ(task_.beginExec(), 1);
    EXPECT_EQ(task_.getState(), STATE_IDLE);
    EXPECT_EQ(task_.lastError, 0);
}

TEST_F(WebTaskTest, UnreachableServerFailsTheOpenAndLeavesNoFile) {
    TestHttpServer closed;
    std::string url = closed.url("/gone.html");
    // Nothing listens on the port once the server is gone.
    closed.server().stop();
    task_.assignUrl(url);
    ASSERT_EQ(task_.beginExec(), 0);
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return task_.getState() == STATE_FAILED; }));
    EXPECT_EQ(task_.lastError, FETCH_ERR_URL);
    task_.endExec();
    EXPECT_FALSE(fs::exists(task_.url.localPath));
}

// A worker paused in the middle of a body parks between two reads and goes
// on from there when resumed; the file ends complete.
TEST_F(WebTaskTest, PauseInTheMiddleOfABodyAndResume) {
    const std::string body = bytes(6000, 'p');
    site_.server().Get("/slow.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 3000) {
                                         site_.waitForRelease(std::chrono::seconds(10));
                                     }
                                     std::size_t end = offset < 3000 ? 3000 : body.size();
                                     sink.write(body.data() + offset, end - offset);
                                     return true;
                                 });
    });
    task_.assignUrl(site_.url("/slow.bin"));
    ASSERT_EQ(task_.beginExec(), 0);
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return lastPercent() >= 50; }));
    task_.pause();
    site_.release();
    ASSERT_TRUE(task_.waitUntilParked(std::chrono::seconds(10)));
    EXPECT_EQ(task_.getState(), STATE_PAUSED);
    // At most one more chunk was read after the pause.
    int32_t pausedAt = lastPercent();
    EXPECT_LE(pausedAt, static_cast<int32_t>((3000 + FETCH_CHUNK_SIZE) * 100 / 6000));
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return task_.getState() == STATE_DOWNLOADED; }));
    task_.endExec();
    EXPECT_EQ(readWholeFile(task_.url.localPath), body);
}

// Stop interrupts a read that waits on a silent server; the partial file goes.
TEST_F(WebTaskTest, StopOfAWorkerBlockedInAReadEndsItAndDropsThePartialFile) {
    const std::string body = bytes(5000, 's');
    site_.server().Get("/stuck.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         site_.waitForRelease(std::chrono::seconds(30));
                                         return false;
                                     }
                                     sink.write(body.data(), 1000);
                                     return true;
                                 });
    });
    task_.assignUrl(site_.url("/stuck.bin"));
    ASSERT_EQ(task_.beginExec(), 0);
    task_.resume();
    ASSERT_TRUE(waitFor([&] { return lastPercent() >= 20; }));
    const std::string file = task_.url.localPath;
    const std::string partial = PartialDownloadPath(file);
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(task_.stopThread()) << "the worker did not end within the stop wait";
    task_.endExec();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(partial));
    site_.release();
}

// The byte limit holds for the bytes read, not only for the Content-Length a
// server announces: a body without one stops as soon as it passes the limit,
// and with the limit off the ceiling still ends a body that never ends. The
// URL fails for good and leaves no file, final or partial.
TEST_F(WebTaskTest, ABodyStopsAsSoonAsItPassesTheByteLimit) {
    constexpr std::size_t PIECE = 16 * 1024;
    constexpr std::size_t SERVER_CAP = 64 * 1024 * 1024;
    auto served = std::make_shared<std::atomic<std::size_t>>(0);
    // No Content-Length: piece after piece until the client goes away (or,
    // as a bound for the test, SERVER_CAP bytes).
    site_.server().Get("/endless.bin", [served](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [served](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= SERVER_CAP || !sink.is_writable()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string piece(PIECE, 'e');
                                             *served += piece.size();
                                             return sink.write(piece.data(), piece.size());
                                         });
    });
    const std::string announced(300 * 1024, 'a');
    site_.server().Get("/announced.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(announced, "application/octet-stream");
    });
    struct Row {
        const char* name;
        const char* path;
        int32_t enableLimit;
        int32_t maxFileSizeMb;
        uint64_t ceiling;
        uint64_t limit; // what the body may not pass
    };
    constexpr uint64_t MB = 1024 * 1024;
    const Row rows[] = {
        {"limit on, no Content-Length", "/endless.bin", 1, 1, FETCH_FILE_CEILING, MB},
        {"limit off, the ceiling", "/endless.bin", 0, 1, 256 * 1024, 256 * 1024},
        {"limit on above the ceiling", "/endless.bin", 1, 100, 256 * 1024, 256 * 1024},
        {"Content-Length over the ceiling", "/announced.bin", 0, 1, 256 * 1024, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        download().ENABLE_LIMIT = row.enableLimit;
        download().MAX_FILE_SIZE = row.maxFileSizeMb;
        task_.fileCeiling = row.ceiling;
        *served = 0;
        ASSERT_EQ(fetch(row.path), STATE_FAILED);
        EXPECT_EQ(task_.failureReason(), "size-limit");
        EXPECT_FALSE(task_.retryable());
        EXPECT_LE(task_.byteTotal, row.limit);
        EXPECT_LT(served->load(), SERVER_CAP / 2) << "the body was read far past the limit";
        const std::string file = task_.url.localPath;
        task_.endExec();
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(PartialDownloadPath(file)));
    }
    // Under the ceiling a body is kept whole.
    download().ENABLE_LIMIT = 0;
    task_.fileCeiling = announced.size();
    ASSERT_EQ(fetch("/announced.bin"), STATE_DOWNLOADED);
    task_.endExec();
    EXPECT_EQ(readWholeFile(task_.url.localPath), announced);
}

// A body that drips (far below the slow-transfer rule's rate, yet never
// silent long enough for the stall rule) fails as a time-out that may be
// tried again, and leaves nothing. The rule's window is shortened here.
TEST_F(WebTaskTest, ADrippingBodyFailsTheSlowTransferRule) {
    struct Rules {
        Rules() { processHttpClient().setTransferRules({HTTP_STALL_TIMEOUT_MS, 500, 1024}); }
        ~Rules() { processHttpClient().setTransferRules({}); }
    } shortWindow;
    site_.server().Get("/drip.html", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html",
                                         [this](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= 400 || !sink.is_writable()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             site_.waitForRelease(std::chrono::milliseconds(25));
                                             return sink.write("d", 1);
                                         });
    });
    ASSERT_EQ(fetch("/drip.html"), STATE_FAILED);
    EXPECT_EQ(task_.failureReason(), "timeout");
    EXPECT_TRUE(task_.retryable());
    EXPECT_GT(task_.byteTotal, 0u);
    EXPECT_LT(task_.byteTotal, 400u);
    const std::string file = task_.url.localPath;
    task_.endExec();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(PartialDownloadPath(file)));
}

// What an interrupted earlier run left under the partial name (half a body,
// a planted link) is not taken for the file: the URL is fetched, the
// partial name is replaced, nothing is written through the link, and the
// final file holds the whole body.
TEST_F(WebTaskTest, APartialFileOfAnInterruptedRunIsFetchedAgain) {
    const std::string body = bytes(5000, 'w');
    site_.server().Get(R"(/left(\d)\.bin)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    const fs::path victim = temp_.path() / "victim.txt";
    std::ofstream(victim) << "keep";
    struct Row {
        const char* name;
        const char* path;
        bool link;
    };
    const Row rows[] = {{"half a body", "/left1.bin", false}, {"a link", "/left2.bin", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = localFile(site_.url(row.path));
        const std::string partial = PartialDownloadPath(file);
        fs::create_directories(fs::path(file).parent_path());
        if (row.link) {
            fs::create_symlink(victim, partial);
        } else {
            std::ofstream(partial, std::ios::binary) << body.substr(0, 1000);
        }
        ASSERT_EQ(fetch(row.path), STATE_DOWNLOADED);
        task_.endExec();
        EXPECT_EQ(readWholeFile(file), body);
        EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    }
    EXPECT_EQ(readWholeFile(victim.string()), "keep");
}

// A download into a full disk fails like a broken transfer (another attempt
// may find space) and leaves no file behind.
TEST_F(WebTaskTest, AFullDiskFailsTheDownloadAndLeavesNoFile) {
    const std::string body = bytes(200 * 1024, 'f');
    site_.server().Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    std::string file;
    {
        test_support::ScopedFileSizeLimit full(64 * 1024);
        ASSERT_EQ(fetch("/big.bin"), STATE_FAILED);
        EXPECT_EQ(task_.failureReason(), "file");
        EXPECT_TRUE(task_.retryable());
        file = task_.url.localPath;
        task_.endExec();
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(PartialDownloadPath(file)));
}

} // namespace
} // namespace lumetta

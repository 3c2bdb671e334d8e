// lumetta-cli ended abruptly: killed with SIGKILL in the middle of a crawl,
// and run on a disk that is full (a file size limit in the child). Whatever
// happens, no file of the mirror is a truncated download, and the run that
// follows a kill ends with whole files.
#include "cli_child.h"

#include "cli/cli_arguments.h"

#include "engine/buffer_file.h"
#include "engine/partial_download.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "job/job_file.h"
#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TestHttpServer;

constexpr auto RUN_LIMIT = 90s;
constexpr auto HOLD_LIMIT = 60s;

// Polls `done` for at most `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Where handlers wait while a test holds them: closed, a handler waits (at
// most HOLD_LIMIT); opened, every waiting handler goes on.
class Gate {
public:
    void close() { open_ = false; }
    void open() { open_ = true; }
    void pass() const {
        const auto deadline = std::chrono::steady_clock::now() + HOLD_LIMIT;
        while (!open_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    std::atomic<bool> open_{true};
};

// The site: a root page linking PAGES pages and PICTURES pictures. While
// `holdRoot` is set the root sends its first 4 KB and then waits at
// `rootGate`; while `holdPages` is set the first HELD pages send half their
// body and wait at `pageGate`. A held answer never ends well: once its gate
// opens the connection closes mid-body.
struct SlowSite {
    static constexpr int PAGES = 6;
    static constexpr int HELD = 2;
    static constexpr int PICTURES = 6;

    static std::string root() {
        std::string page = "<html><head><title>Root</title></head><body>";
        for (int n = 0; n < PAGES; ++n) {
            page +=
                "<a href=\"p/" + std::to_string(n) + ".html\">page " + std::to_string(n) + "</a>";
        }
        for (int n = 0; n < PICTURES; ++n) {
            page += "<img src=\"img/" + std::to_string(n) + ".png\">";
        }
        return page + "<p>" + std::string(20000, 'r') + "</p><!-- end of root --></body></html>";
    }
    static std::string page(const std::string& n) {
        return "<html><head><title>Page " + n + "</title></head><body><p>" +
               std::string(6000, 'p') + "</p><!-- end of page " + n + " --></body></html>";
    }
    static std::string picture(const std::string& n) {
        std::string bytes(3000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(std::stoi(n))) & 0xFF);
        }
        return bytes;
    }

    explicit SlowSite(TestHttpServer& server) {
        server.server().Get("/index.html", [this](const httplib::Request&, httplib::Response& res) {
            auto body = std::make_shared<const std::string>(root());
            const bool hold = holdRoot.load();
            res.set_content_provider(
                body->size(), "text/html",
                [this, body, hold](size_t offset, size_t, httplib::DataSink& sink) {
                    if (!hold) {
                        return sink.write(body->data() + offset, body->size() - offset);
                    }
                    if (offset == 0) {
                        return sink.write(body->data(), 4096);
                    }
                    rootHeld = true;
                    rootGate.pass();
                    return false;
                });
        });
        server.server().Get(
            R"(/p/(\d+)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string n = req.matches[1].str();
                auto body = std::make_shared<const std::string>(page(n));
                const bool hold = holdPages.load() && std::stoi(n) < HELD;
                res.set_content_provider(
                    body->size(), "text/html",
                    [this, body, hold](size_t offset, size_t, httplib::DataSink& sink) {
                        if (!hold) {
                            return sink.write(body->data() + offset, body->size() - offset);
                        }
                        if (offset == 0) {
                            return sink.write(body->data(), body->size() / 2);
                        }
                        ++pagesHeld;
                        pageGate.pass();
                        return false;
                    });
            });
        server.server().Get(R"(/img/(\d+)\.png)",
                            [](const httplib::Request& req, httplib::Response& res) {
                                res.set_content(picture(req.matches[1].str()), "image/png");
                            });
    }

    std::atomic<bool> holdRoot{false};
    std::atomic<bool> holdPages{false};
    std::atomic<bool> rootHeld{false};
    std::atomic<int> pagesHeld{0};
    Gate rootGate;
    Gate pageGate;
};

// What a mirror holds: the partial files left in it, and every file under a
// final name that is not the whole body the site serves for it.
struct MirrorCheck {
    std::vector<std::string> partial;
    std::vector<std::string> truncated;
    std::vector<std::string> whole;
};

MirrorCheck checkMirror(const fs::path& source) {
    MirrorCheck check;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const std::string relative = entry.path().lexically_relative(source).generic_string();
        if (IsPartialDownloadName(name)) {
            check.partial.push_back(relative);
            continue;
        }
        const std::string content = testing::readFileText(entry.path());
        bool complete = true;
        if (entry.path().extension() == ".html") {
            const std::string marker =
                name == "index.html" ? "<!-- end of root -->"
                                     : "<!-- end of page " + entry.path().stem().string() + " -->";
            complete = content.find(marker + "</body></html>") != std::string::npos;
        } else if (entry.path().extension() == ".png") {
            complete = content == SlowSite::picture(entry.path().stem().string());
        } else {
            continue; // the job file, the shortcut
        }
        (complete ? check.whole : check.truncated).push_back(relative);
    }
    return check;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + "\n";
    }
    return text;
}

class AbruptEndTest : public ::testing::Test {
protected:
    AbruptEndTest()
        : tmpdir_("TMPDIR", temp_.str()), config_("XDG_CONFIG_HOME", temp_.str() + "/config"),
          data_("XDG_DATA_HOME", temp_.str() + "/data") {}
    ~AbruptEndTest() override {
        site_.rootGate.open();
        site_.pageGate.open();
    }

    std::vector<std::string> args(const std::string& savePath) const {
        return {server_.url("/index.html"),
                savePath,
                "--mode",
                "2",
                "--threads",
                "3",
                "--output",
                "none",
                "--quiet"};
    }
    fs::path sourceFolder(const std::string& savePath) const {
        return fs::path(jobPathFromSavePath(savePath)).parent_path();
    }
    fs::path localFile(const std::string& savePath, const std::string& path) const {
        return LocalPathForUrl(NamingContext{sourceFolder(savePath).string()},
                               FoldQuery(server_.url(path)));
    }
    // Runs a child to its end; its exit code.
    int runToTheEnd(const std::string& savePath) {
        testing::CliChild child(args(savePath), temp_.path());
        const std::optional<int> code = child.waitFor(RUN_LIMIT);
        EXPECT_TRUE(code.has_value()) << "the run did not end";
        EXPECT_EQ(code.value_or(-1), 0) << child.err() << child.out();
        return code.value_or(-1);
    }

    testing::TestTempFolder temp_;
    testing::ScopedEnv tmpdir_;
    testing::ScopedEnv config_;
    testing::ScopedEnv data_;
    TestHttpServer server_;
    SlowSite site_{server_};
};

// Killed while the root page is half downloaded: no root page is left under
// its name, only its partial file, so the rerun fetches it again, and then
// the whole site, and leaves no partial file.
TEST_F(AbruptEndTest, ARerunAfterAKillDuringTheRootGivesTheWholeMirror) {
    const std::string savePath = temp_.str() + "/books/site.job";
    const fs::path root = localFile(savePath, "/index.html");
    {
        site_.holdRoot = true;
        site_.rootGate.close();
        testing::CliChild child(args(savePath), temp_.path());
        ASSERT_TRUE(eventually([&] { return site_.rootHeld.load(); }));
        ASSERT_TRUE(eventually([&] { return fs::exists(PartialDownloadPath(root.string())); }));
        child.killNow();
        site_.holdRoot = false;
        site_.rootGate.open();
    }
    EXPECT_FALSE(fs::exists(root)) << "a half page under its final name";
    EXPECT_TRUE(fs::exists(PartialDownloadPath(root.string())));

    ASSERT_EQ(runToTheEnd(savePath), 0);
    const MirrorCheck check = checkMirror(sourceFolder(savePath));
    EXPECT_TRUE(check.truncated.empty()) << listed(check.truncated);
    EXPECT_TRUE(check.partial.empty()) << listed(check.partial);
    EXPECT_EQ(check.whole.size(),
              static_cast<std::size_t>(1 + SlowSite::PAGES + SlowSite::PICTURES))
        << listed(check.whole);
}

// Killed while pages are half downloaded and others are done: every file
// under a final name is whole, the half ones exist only as partial files,
// and the run that follows ends normally without taking them for files.
TEST_F(AbruptEndTest, AKillInTheMiddleOfACrawlLeavesNoTruncatedFile) {
    const std::string savePath = temp_.str() + "/books/site.job";
    {
        site_.holdPages = true;
        site_.pageGate.close();
        testing::CliChild child(args(savePath), temp_.path());
        ASSERT_TRUE(eventually([&] {
            if (site_.pagesHeld.load() < SlowSite::HELD) {
                return false;
            }
            for (int n = SlowSite::HELD; n < SlowSite::PAGES; ++n) {
                if (!fs::exists(localFile(savePath, "/p/" + std::to_string(n) + ".html"))) {
                    return false;
                }
            }
            return true;
        })) << "the crawl did not get to the held pages";
        child.killNow();
        site_.holdPages = false;
        site_.pageGate.open();
    }
    MirrorCheck check = checkMirror(sourceFolder(savePath));
    EXPECT_TRUE(check.truncated.empty()) << listed(check.truncated);
    for (int n = 0; n < SlowSite::HELD; ++n) {
        const fs::path held = localFile(savePath, "/p/" + std::to_string(n) + ".html");
        EXPECT_FALSE(fs::exists(held)) << held;
        EXPECT_TRUE(fs::exists(PartialDownloadPath(held.string()))) << held;
    }

    ASSERT_EQ(runToTheEnd(savePath), 0);
    check = checkMirror(sourceFolder(savePath));
    EXPECT_TRUE(check.truncated.empty()) << listed(check.truncated);
    EXPECT_TRUE(fs::exists(localFile(savePath, "/index.html")));
    // The root page was on disk, so the rerun followed its links from what
    // the killed run recorded: the pages cut off are fetched, and the mirror
    // is whole with no partial file left.
    EXPECT_TRUE(check.partial.empty()) << listed(check.partial);
    EXPECT_EQ(check.whole.size(),
              static_cast<std::size_t>(1 + SlowSite::PAGES + SlowSite::PICTURES))
        << listed(check.whole);
}

// A second run on the project of a running one ends at once with the lock
// status and names the running one; so does a save path whose name shares
// the project folder. The lock goes with the run, even when it is killed.
TEST_F(AbruptEndTest, ASecondRunOnTheSameProjectEndsAtOnceNamingTheFirst) {
    const std::string savePath = temp_.str() + "/books/site.job";
    site_.holdRoot = true;
    site_.rootGate.close();
    testing::CliChild first(args(savePath), temp_.path());
    ASSERT_TRUE(eventually([&] { return site_.rootHeld.load(); }));
    for (const std::string name : {"site.job", "site.html"}) {
        testing::CliChild second(args(temp_.str() + "/books/" + name), temp_.path() / "books");
        const std::optional<int> code = second.waitFor(RUN_LIMIT);
        ASSERT_TRUE(code.has_value()) << name;
        EXPECT_EQ(*code, cli::EXIT_PROJECT_LOCKED) << name << ": " << second.err();
        EXPECT_NE(second.err().find("pid " + std::to_string(first.pid()) + ","), std::string::npos)
            << name << ": " << second.err();
    }
    first.killNow();
    site_.holdRoot = false;
    site_.rootGate.open();
    EXPECT_EQ(runToTheEnd(savePath), 0);
}

// A disk that is full (here: no file may grow over 12 KB) ends the run with
// the queue-file message, a job file that still lists what was queued, no
// partial file and no file cut short.
TEST_F(AbruptEndTest, AFullDiskEndsTheRunWithTheQueueFileMessageAndAJobFile) {
    TestHttpServer wide;
    constexpr int PAGES = 60;
    constexpr int PICTURES = 10;
    wide.server().Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
        std::string page = "<html><body>";
        for (int n = 0; n < PAGES; ++n) {
            page += "<a href=\"p/" + std::to_string(n) + ".html\">" + std::to_string(n) + "</a>";
        }
        res.set_content(page + "<!-- end of root --></body></html>", "text/html");
    });
    wide.server().Get(R"(/p/(\d+)\.html)", [](const httplib::Request& req, httplib::Response& res) {
        // A page queues its pictures only when it has a page link too.
        std::string page = "<html><body><a href=\"../index.html\">home</a>";
        for (int k = 0; k < PICTURES; ++k) {
            page += "<img src=\"../img/" +
                    std::to_string(k * 100 + std::stoi(req.matches[1].str())) + ".png\">";
        }
        res.set_content(page + "<!-- end of page " + req.matches[1].str() + " --></body></html>",
                        "text/html");
    });
    wide.server().Get(R"(/img/(\d+)\.png)",
                      [](const httplib::Request& req, httplib::Response& res) {
                          res.set_content(SlowSite::picture(req.matches[1].str()), "image/png");
                      });
    const std::string savePath = temp_.str() + "/books/full.job";
    testing::CliChild child(
        {wide.url("/index.html"), savePath, "--mode", "2", "--output", "none", "--quiet"},
        temp_.path(), 12 * 1024);
    const std::optional<int> code = child.waitFor(RUN_LIMIT);
    ASSERT_TRUE(code.has_value()) << "the run did not end";
    EXPECT_EQ(*code, 1) << child.err();
    EXPECT_NE(child.err().find(std::string(BUFFER_FILE_CREATE_FAILED)), std::string::npos)
        << child.err();

    const std::string jobPath = jobPathFromSavePath(savePath);
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath, job));
    EXPECT_EQ(job.status, JOB_STATUS_QUEUED);
    const MirrorCheck check = checkMirror(fs::path(jobPath).parent_path());
    EXPECT_TRUE(check.truncated.empty()) << listed(check.truncated);
    EXPECT_TRUE(check.partial.empty()) << listed(check.partial);
    EXPECT_FALSE(check.whole.empty());
}

} // namespace
} // namespace lumetta

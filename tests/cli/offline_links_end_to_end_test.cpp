// Every link of a mirror works offline: the built lumetta-cli mirrors a
// generated site full of link traps (fragments, short links, other schemes,
// a 404, a 500 that heals, a blank, a quote, "http" in paths, a non-ASCII
// name, links to a second host), served on two loopback hosts, and the
// mirror link checker of bench/ judges the result after a normal end, after
// a --max-files cut and after Ctrl+C. The book of the normal end is
// extracted with 7z and judged the same way, its contents and index too.
#include "link_checker.h"
#include "platform/test_temp_folder.h"
#include "site_generator.h"
#include "support/loopback_site_server.h"
#include "support/status_routes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::LoopbackSiteServer;

// Pages of the generated site besides its link corner.
constexpr std::size_t SITE_PAGES = 45;
// The --max-files cut: well short of the site.
constexpr int MAX_FILES = 8;
// Requests the server answers before it holds the rest, in the Ctrl+C run.
constexpr std::size_t FREE_REQUESTS = 12;
// Bounds on waiting for the child: for its end, and for the hold to fill.
constexpr auto RUN_LIMIT = std::chrono::seconds(150);
constexpr auto EXIT_AFTER_INTERRUPT_LIMIT = std::chrono::seconds(30);
constexpr auto HOLD_LIMIT = std::chrono::seconds(60);
constexpr int EXIT_CANCELLED = 130;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A running lumetta-cli: in its own session, standard input from /dev/null,
// output to files in `scratch`. Killed at destruction if still running.
class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const fs::path& scratch)
        : outPath_(scratch / "cli-output.txt") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        std::vector<std::string> argv{LUMETTA_CLI_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~CliChild() {
        if (!exitCode_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    void interrupt() { ::kill(pid_, SIGINT); }

    // The exit code once the child has ended (-1 when a signal ended it);
    // nothing while it runs.
    std::optional<int> poll() {
        if (exitCode_) {
            return exitCode_;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitCode_;
    }

    // Waits at most `limit` for the end.
    std::optional<int> waitFor(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (!poll() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return poll();
    }

    std::string output() const { return readFile(outPath_); }

private:
    fs::path outPath_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// "page-id: X" markers in a file: which pages of the site it holds.
std::vector<std::string> markersIn(const std::string& content) {
    static const std::string PREFIX = "page-id: ";
    std::vector<std::string> markers;
    for (std::size_t at = content.find(PREFIX); at != std::string::npos;
         at = content.find(PREFIX, at + 1)) {
        const std::size_t end = content.find('<', at);
        markers.push_back(content.substr(at, end == std::string::npos ? end : end - at));
    }
    return markers;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// What is wrong with a mirror (or an extracted book), in lines for the
// failure messages, and what it holds.
struct Verdict {
    bench::LinkCounts counts;
    std::vector<std::string> deadLinks;      // "page<TAB>value<TAB>reason"
    std::vector<std::string> otherHostLocal; // local links into the second host's folder
    std::vector<std::string> otherHostWrong; // pages whose links to the second host changed
    std::vector<std::string> errorPages;     // files holding an error response
    std::vector<std::string> emptyFolders;   // folders with nothing inside
    std::set<std::string> markers;           // the site's pages found
    std::size_t sitemapLinks = 0;            // links read from .hhc and .hhk files
};

// Judges every file under `folder`. `otherHost` is "127.0.0.2:PORT";
// `expectedOtherLinks` maps a page marker to the second-host links its page
// has in the site.
Verdict judge(const fs::path& folder, const std::string& otherHost,
              const std::map<std::string, std::vector<std::string>>& expectedOtherLinks) {
    Verdict verdict;
    const std::string otherPrefix = "http://" + otherHost + "/";
    const std::string otherFolder = otherHost.substr(0, otherHost.find(':'));
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (it->is_directory()) {
            if (fs::is_empty(it->path())) {
                verdict.emptyFolders.push_back(name);
            }
            continue;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        const std::string content = readFile(it->path());
        if (content.find(test_support::ERROR_PAGE_MARKER) != std::string::npos) {
            verdict.errorPages.push_back(name);
        }
        if (!bench::isCheckedFile(it->path())) {
            continue;
        }
        const std::string extension = it->path().extension().string();
        const bool sitemap = extension == ".hhc" || extension == ".hhk";
        std::vector<std::string> otherLinks;
        bench::checkFile(folder, it->path(), verdict.counts, [&](const bench::LinkFinding& link) {
            const std::string value(link.value);
            verdict.sitemapLinks += sitemap ? 1 : 0;
            if (link.target.kind == bench::LinkKind::Absolute &&
                startsWithNoCase(value, otherPrefix)) {
                otherLinks.push_back(value);
            }
            if (link.target.kind != bench::LinkKind::Local) {
                return;
            }
            if (link.target.path.rfind(otherFolder, 0) == 0) {
                verdict.otherHostLocal.push_back(name + "\t" + value);
            }
            if (link.reason != bench::DeadReason::None) {
                verdict.deadLinks.push_back(name + "\t" + value + "\t" +
                                            std::string(bench::deadReasonText(link.reason)));
            }
        });
        const std::vector<std::string> markers = markersIn(content);
        if (sitemap || markers.empty()) {
            continue;
        }
        verdict.markers.insert(markers.front());
        const auto expected = expectedOtherLinks.find(markers.front());
        std::vector<std::string> want =
            expected == expectedOtherLinks.end() ? std::vector<std::string>{} : expected->second;
        std::sort(want.begin(), want.end());
        std::sort(otherLinks.begin(), otherLinks.end());
        if (otherLinks != want) {
            std::string line = name + ": has";
            for (const std::string& link : otherLinks) {
                line += " " + link;
            }
            line += "; the site has";
            for (const std::string& link : want) {
                line += " " + link;
            }
            verdict.otherHostWrong.push_back(line);
        }
    }
    return verdict;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text = std::to_string(lines.size()) + " in all\n";
    for (std::size_t i = 0; i < lines.size() && i < 40; ++i) {
        text += lines[i] + "\n";
    }
    if (lines.size() > 40) {
        text += "...\n";
    }
    return text;
}

// The checks every run must pass: no dead local link, no local link into
// the second host, every link to it as the site has it, no error response
// kept, no empty folder.
void expectWorksOffline(const Verdict& verdict, const std::string& what) {
    SCOPED_TRACE(what + ": " + bench::summaryLine(verdict.counts));
    EXPECT_GT(verdict.counts.pages, 0u);
    EXPECT_TRUE(verdict.deadLinks.empty()) << "dead local links: " << listed(verdict.deadLinks);
    EXPECT_TRUE(verdict.otherHostLocal.empty())
        << "local links into the second host: " << listed(verdict.otherHostLocal);
    EXPECT_TRUE(verdict.otherHostWrong.empty())
        << "links to the second host not kept: " << listed(verdict.otherHostWrong);
    EXPECT_TRUE(verdict.errorPages.empty())
        << "error responses kept: " << listed(verdict.errorPages);
    EXPECT_TRUE(verdict.emptyFolders.empty()) << "empty folders: " << listed(verdict.emptyFolders);
}

class OfflineLinksEndToEnd : public ::testing::Test {
protected:
    OfflineLinksEndToEnd()
        : tmpdir_("TMPDIR", temp_.str()), config_("XDG_CONFIG_HOME", temp_.str() + "/config"),
          data_("XDG_DATA_HOME", temp_.str() + "/data"),
          site_("127.0.0.1", (temp_.path() / "site").string()),
          other_("127.0.0.2", (temp_.path() / "other").string()) {
        generated_ = bench::generateRealisticSite(
            temp_.path() / "site", site_.hostPort(), SITE_PAGES,
            bench::LinkTraps{other_.hostPort(), temp_.path() / "other"});
        // Routes go in before anything is requested.
        test_support::serveErrorPages(site_.server());
        test_support::serveErrorPages(other_.server());
        test_support::failThenServe(site_.server(), generated_.flakyPath, 1, generated_.flakyPage);
        for (const bench::SitePage& page : generated_.pages) {
            expectedOtherLinks_[page.marker] = page.otherHostLinks;
        }
    }

    // lumetta-cli on the site with `extra` options, in the background.
    std::unique_ptr<CliChild> start(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--mode", "2", "--threads", "3", "--retries", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(site_.url(generated_.rootPath));
        args.push_back((temp_.path() / "books" / "offline.job").string());
        return std::make_unique<CliChild>(args, temp_.path());
    }

    fs::path projectFolder() const { return temp_.path() / "books" / "offline"; }
    fs::path mirror() const { return projectFolder() / "offline_WEB_SRC"; }

    Verdict judgeMirror() const { return judge(mirror(), other_.hostPort(), expectedOtherLinks_); }

    testing::TestTempFolder temp_;
    testing::ScopedEnv tmpdir_;
    testing::ScopedEnv config_;
    testing::ScopedEnv data_;
    LoopbackSiteServer site_;
    LoopbackSiteServer other_;
    bench::RealisticSite generated_;
    std::map<std::string, std::vector<std::string>> expectedOtherLinks_;
};

TEST_F(OfflineLinksEndToEnd, ANormalEndLeavesEveryLinkWorkingInTheMirrorAndTheBook) {
    const std::unique_ptr<CliChild> cli = start({"--output", "both"});
    const std::optional<int> exitCode = cli->waitFor(RUN_LIMIT);
    ASSERT_TRUE(exitCode.has_value()) << "still running\n" << cli->output();
    ASSERT_EQ(*exitCode, 0) << cli->output();

    const Verdict verdict = judgeMirror();
    expectWorksOffline(verdict, "mirror");
    // Nothing of the site is lost: every page is in the mirror.
    std::vector<std::string> lost;
    for (const bench::SitePage& page : generated_.pages) {
        if (verdict.markers.count(page.marker) == 0) {
            lost.push_back(page.path + " (" + page.marker + ")");
        }
    }
    EXPECT_TRUE(lost.empty()) << "pages missing from the mirror: " << listed(lost);

    // The text folder holds no error response either.
    const fs::path texts = projectFolder() / "offline_TXT_DIR";
    ASSERT_TRUE(fs::is_directory(texts)) << cli->output();
    std::vector<std::string> errorTexts;
    for (const auto& entry : fs::directory_iterator(texts)) {
        if (readFile(entry.path()).find(test_support::ERROR_PAGE_MARKER) != std::string::npos) {
            errorTexts.push_back(entry.path().filename().string());
        }
    }
    EXPECT_TRUE(errorTexts.empty()) << "error responses in the text folder: " << listed(errorTexts);

    // The book, extracted: its pages, contents and index name only files
    // of the book.
    const fs::path book = mirror() / "offline.chm";
    ASSERT_TRUE(fs::is_regular_file(book)) << cli->output();
    const fs::path contents = temp_.path() / "book-contents";
    const std::string extract =
        "7z x -y -o'" + contents.string() + "' '" + book.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(extract.c_str()), 0) << extract;
    const Verdict bookVerdict = judge(contents, other_.hostPort(), expectedOtherLinks_);
    EXPECT_GT(bookVerdict.sitemapLinks, 0u) << "no contents or index found in the book";
    expectWorksOffline(bookVerdict, "book");
}

TEST_F(OfflineLinksEndToEnd, AMaxFilesCutLeavesEveryLinkWorking) {
    const std::unique_ptr<CliChild> cli =
        start({"--output", "none", "--max-files", std::to_string(MAX_FILES)});
    const std::optional<int> exitCode = cli->waitFor(RUN_LIMIT);
    ASSERT_TRUE(exitCode.has_value()) << "still running\n" << cli->output();
    ASSERT_EQ(*exitCode, 0) << cli->output();

    const Verdict verdict = judgeMirror();
    ASSERT_LT(verdict.markers.size(), generated_.pages.size()) << "the limit did not cut the job";
    expectWorksOffline(verdict, "mirror cut by --max-files");
}

TEST_F(OfflineLinksEndToEnd, ACtrlCLeavesEveryLinkWorking) {
    site_.holdRequestsAfter(FREE_REQUESTS);
    const std::unique_ptr<CliChild> cli = start({"--output", "none"});
    // Interrupt once the crawl is stuck on a held request, so the job is cut
    // with pages done and pages still queued.
    const auto deadline = Clock::now() + HOLD_LIMIT;
    while (site_.heldCount() == 0 && !cli->poll() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(site_.heldCount(), 0u) << "the crawl never reached the hold\n" << cli->output();
    cli->interrupt();
    const std::optional<int> exitCode = cli->waitFor(EXIT_AFTER_INTERRUPT_LIMIT);
    site_.release();
    ASSERT_TRUE(exitCode.has_value()) << "still running after Ctrl+C\n" << cli->output();
    ASSERT_EQ(*exitCode, EXIT_CANCELLED) << cli->output();

    const Verdict verdict = judgeMirror();
    ASSERT_LT(verdict.markers.size(), generated_.pages.size()) << "Ctrl+C did not cut the job";
    expectWorksOffline(verdict, "mirror cut by Ctrl+C");
}

// The absolute links to the first host that name a file of the site: in a
// complete mirror every one of them should have been made local.
std::vector<std::string> absoluteLinksToSiteFiles(const fs::path& folder,
                                                  const std::string& siteHost,
                                                  const std::set<std::string>& siteFiles) {
    std::vector<std::string> found;
    const std::string prefix = "http://" + siteHost;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || !bench::isCheckedFile(entry.path())) {
            continue;
        }
        bench::LinkCounts counts;
        bench::checkFile(folder, entry.path(), counts, [&](const bench::LinkFinding& link) {
            const std::string value(link.value);
            if (link.target.kind != bench::LinkKind::Absolute || !startsWithNoCase(value, prefix)) {
                return;
            }
            std::string path = value.substr(prefix.size());
            path = bench::percentDecode(path.substr(0, path.find_first_of("?#")));
            if (siteFiles.count(path) != 0) {
                found.push_back(entry.path().lexically_relative(folder).generic_string() + "\t" +
                                value);
            }
        });
    }
    return found;
}

// Request targets from `first` on, percent-decoded, counted.
std::map<std::string, int> requestsFrom(const std::vector<std::string>& targets,
                                        std::size_t first) {
    std::map<std::string, int> counted;
    for (std::size_t i = first; i < targets.size(); ++i) {
        ++counted[bench::percentDecode(targets[i])];
    }
    return counted;
}

// Cancelled with pages done and pages queued, then run again on the same
// save path: the second run says it resumes the queue, fetches no page the
// first one completed and no page twice, and ends with the whole site in the
// mirror, every link working and every link to a file of the mirror local
// (the links the cancel turned back into URLs are local again).
TEST_F(OfflineLinksEndToEnd, ARunAfterCtrlCResumesTheQueueAndCompletesTheMirror) {
    site_.holdRequestsAfter(FREE_REQUESTS);
    {
        const std::unique_ptr<CliChild> cli = start({"--output", "none"});
        const auto deadline = Clock::now() + HOLD_LIMIT;
        while (site_.heldCount() == 0 && !cli->poll() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(site_.heldCount(), 0u) << "the crawl never reached the hold\n" << cli->output();
        cli->interrupt();
        const std::optional<int> exitCode = cli->waitFor(EXIT_AFTER_INTERRUPT_LIMIT);
        site_.release();
        ASSERT_TRUE(exitCode.has_value()) << "still running after Ctrl+C\n" << cli->output();
        ASSERT_EQ(*exitCode, EXIT_CANCELLED) << cli->output();
    }
    const std::set<std::string> doneFirst = judgeMirror().markers;
    ASSERT_LT(doneFirst.size(), generated_.pages.size()) << "Ctrl+C did not cut the job";
    const std::size_t firstRunRequests = site_.requestTargets().size();

    const std::unique_ptr<CliChild> cli = start({"--output", "none"});
    const std::optional<int> exitCode = cli->waitFor(RUN_LIMIT);
    ASSERT_TRUE(exitCode.has_value()) << "still running\n" << cli->output();
    ASSERT_EQ(*exitCode, 0) << cli->output();
    EXPECT_NE(cli->output().find("resuming "), std::string::npos) << cli->output();

    const std::map<std::string, int> second =
        requestsFrom(site_.requestTargets(), firstRunRequests);
    // Query variants of one file share a marker: whether one of them was
    // done cannot be told from the markers.
    std::map<std::string, int> markerUses;
    for (const bench::SitePage& page : generated_.pages) {
        ++markerUses[page.marker];
    }
    std::vector<std::string> wrong;
    for (const bench::SitePage& page : generated_.pages) {
        const auto asked = second.find(page.path);
        const int times = asked == second.end() ? 0 : asked->second;
        // A page that fails once on purpose is asked for again.
        if (page.path == generated_.flakyPath) {
            continue;
        }
        const bool done = markerUses[page.marker] == 1 && doneFirst.count(page.marker) != 0;
        if (times > 1 || (times > 0 && done)) {
            wrong.push_back(page.path + " asked " + std::to_string(times) + " times");
        }
    }
    EXPECT_TRUE(wrong.empty()) << "pages fetched again: " << listed(wrong);

    const Verdict verdict = judgeMirror();
    expectWorksOffline(verdict, "mirror of the resumed job");
    std::vector<std::string> lost;
    for (const bench::SitePage& page : generated_.pages) {
        if (verdict.markers.count(page.marker) == 0) {
            lost.push_back(page.path + " (" + page.marker + ")");
        }
    }
    EXPECT_TRUE(lost.empty()) << "pages missing from the mirror: " << listed(lost);
    const std::set<std::string> files(generated_.files.begin(), generated_.files.end());
    const std::vector<std::string> absolute =
        absoluteLinksToSiteFiles(mirror(), site_.hostPort(), files);
    EXPECT_TRUE(absolute.empty()) << "absolute links to mirrored files: " << listed(absolute);
}

// A finished job run again after files went missing from its mirror asks
// the server for those files and for no other file of the site, and puts
// them back.
TEST_F(OfflineLinksEndToEnd, ARerunOfAFinishedJobFetchesOnlyWhatIsMissing) {
    {
        const std::unique_ptr<CliChild> cli = start({"--output", "none"});
        const std::optional<int> exitCode = cli->waitFor(RUN_LIMIT);
        ASSERT_TRUE(exitCode.has_value()) << "still running\n" << cli->output();
        ASSERT_EQ(*exitCode, 0) << cli->output();
    }
    // The root page stays; one page (the last plain one) and one picture go.
    const std::set<std::string> files(generated_.files.begin(), generated_.files.end());
    std::string gonePage;
    for (const bench::SitePage& page : generated_.pages) {
        if (page.path != generated_.rootPath && page.path.find('?') == std::string::npos &&
            page.path != generated_.flakyPath) {
            gonePage = page.marker;
        }
    }
    std::vector<std::string> removed;
    bool pictureRemoved = false;
    for (const auto& entry : fs::recursive_directory_iterator(mirror())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::vector<std::string> markers = markersIn(readFile(entry.path()));
        if (!markers.empty() && markers.front() == gonePage) {
            removed.push_back(entry.path().string());
        } else if (!pictureRemoved && entry.path().extension() == ".gif") {
            removed.push_back(entry.path().string());
            pictureRemoved = true;
        }
    }
    ASSERT_EQ(removed.size(), 2u) << "no page or picture to remove";
    for (const std::string& path : removed) {
        fs::remove(path);
    }
    const std::size_t firstRunRequests = site_.requestTargets().size();

    const std::unique_ptr<CliChild> cli = start({"--output", "none"});
    const std::optional<int> exitCode = cli->waitFor(RUN_LIMIT);
    ASSERT_TRUE(exitCode.has_value()) << "still running\n" << cli->output();
    ASSERT_EQ(*exitCode, 0) << cli->output();

    std::vector<std::string> asked;
    for (const auto& [target, times] : requestsFrom(site_.requestTargets(), firstRunRequests)) {
        const std::string path = target.substr(0, target.find('?'));
        if (files.count(path) != 0) {
            asked.push_back(target);
        }
    }
    EXPECT_LE(asked.size(), 2u) << "files of the site fetched again: " << listed(asked);
    for (const std::string& path : removed) {
        EXPECT_TRUE(fs::exists(path)) << path << " was not fetched again\n" << listed(asked);
    }
    expectWorksOffline(judgeMirror(), "mirror after the rerun");
}

} // namespace
} // namespace lumetta

// lumetta-cli against the small hostile site: the crawl ends by itself,
// mirrors every normal page, leaves no partial file, takes no smuggled
// answer, writes nothing outside the project folder, and gives up the
// endless and looping answers for the right reasons.
#include "cli_process.h"

#include "html/local_naming.h"
#include "html/query_folding.h"
#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "support/hostile_http_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::HostileHttpServer;

// Every path below `root`, relative to it, leaving out what lies inside the
// folders of `skipped` (relative paths; the folders themselves are listed).
std::set<std::string> treeListing(const fs::path& root, const std::set<std::string>& skipped) {
    std::set<std::string> listing;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        listing.insert(relative);
        if (skipped.contains(relative)) {
            it.disable_recursion_pending();
        }
    }
    return listing;
}

// The reason failed.txt gives for `url`, or empty text when it is not
// listed.
std::string failureReason(const std::string& failedList, const std::string& url) {
    std::istringstream lines(failedList);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with(url + " ")) {
            return line.substr(url.size() + 1);
        }
    }
    return {};
}

// Runs lumetta-cli with `args` like runCli, but kills it (by its process
// id) when it has not ended within `limit`: a crawl that never ends fails
// the test instead of holding it. `ended` tells whether it ended by itself.
testing::CliResult runCliWithin(const std::vector<std::string>& args, const fs::path& scratch,
                                std::chrono::seconds limit, bool& ended) {
    const pid_t pid = testing::spawnCli(args, scratch);
    ended = false;
    if (pid < 0) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::cliResult(status, ended, scratch);
}

TEST(HostileCrawl, EndsWithEveryNormalPageAndNothingOutsideTheProject) {
    testing::TestTempFolder temp;
    testing::ScopedEnv tmpdir("TMPDIR", temp.str());
    testing::ScopedEnv config("XDG_CONFIG_HOME", temp.str() + "/config");
    testing::ScopedEnv data("XDG_DATA_HOME", temp.str() + "/data");
    HostileHttpServer server(test_support::SmallHostileSite());
    fs::create_directories(temp.path() / "books");
    fs::create_directories(temp.path() / "config");
    fs::create_directories(temp.path() / "data");
    const std::string savePath = (temp.path() / "books" / "hostile.job").string();
    const std::set<std::string> skipped{"books/hostile", "config", "data"};
    const std::set<std::string> before = treeListing(temp.path(), skipped);

    bool ended = false;
    const testing::CliResult result =
        runCliWithin({"--mode", "2", "--threads", "10", "--retries", "1", "--max-file-size", "1",
                      "--output", "none", "--quiet", server.rootUrl(), savePath},
                     temp.path(), std::chrono::seconds(100), ended);
    ASSERT_TRUE(ended) << "the crawl did not end by itself";
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;

    const fs::path mirror = fs::path(jobPathFromSavePath(savePath)).parent_path();
    const NamingContext naming{mirror.string()};
    for (const std::string& path : server.normalPaths()) {
        const std::string file = LocalPathForUrl(naming, FoldQuery(server.url(path)));
        EXPECT_TRUE(fs::is_regular_file(file)) << "not mirrored: " << path;
    }

    // Only the project folder (and the run's own settings, history and
    // output files) is new; no partial file and no smuggled answer in it.
    const std::set<std::string> after = treeListing(temp.path(), skipped);
    std::set<std::string> expected = before;
    expected.insert({"books/hostile", "cli-stdout.txt", "cli-stderr.txt"});
    EXPECT_EQ(after, expected);
    for (const auto& entry : fs::recursive_directory_iterator(temp.path() / "books")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("#.part"), std::string::npos) << entry.path();
        if (entry.is_regular_file()) {
            EXPECT_EQ(testing::readFileText(entry.path()).find(test_support::HOSTILE_SMUGGLED_MARK),
                      std::string::npos)
                << entry.path();
        }
    }

    const std::string failed = testing::readFileText(mirror / "failed.txt");
    const struct {
        const char* path;
        const char* reason;
    } reasons[] = {
        {"/hostile/loop-a.html", "redirects"},
        {"/hostile/loop-self.html", "redirects"},
        {"/hostile/redirect-long/0.html", "redirects"},
        {"/hostile/endless-no-length.html", "size-limit"},
        {"/hostile/endless-chunked.html", "size-limit"},
        {"/hostile/endless-huge-length.html", "size-limit"},
        {"/hostile/redirect-refused.html", "connect"},
    };
    for (const auto& row : reasons) {
        EXPECT_EQ(failureReason(failed, server.url(row.path)), row.reason) << row.path << "\n"
                                                                           << failed;
    }
}

} // namespace
} // namespace lumetta

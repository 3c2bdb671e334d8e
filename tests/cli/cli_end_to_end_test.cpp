// lumetta-cli end to end: the built binary books a generated site served on
// loopback, and the mirror is checked page by page and link by link.
#include "cli_process.h"

#include "book/chm/chm_builder.h"
#include "engine/url_record.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "job/download_history.h"
#include "job/job_file.h"
#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "site_generator.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;

// What page cleaning leaves right after "</title>" (at the very start of a
// page without a title) so that a page's errors stay silent; no other
// script may remain.
const std::string SILENCER = "<script>onerror=function(){return true}</script>";

// The values of every href and src attribute of `page`, quoted or not.
std::vector<std::string> linkValues(const std::string& page) {
    std::vector<std::string> values;
    for (std::string_view name : {"href", "src"}) {
        for (std::size_t pos = findNoCase(page, name); pos != std::string::npos;
             pos = findNoCase(page, name, pos + 1)) {
            if (pos == 0 || !std::isspace(static_cast<unsigned char>(page[pos - 1]))) {
                continue;
            }
            std::size_t at = pos + name.size();
            while (at < page.size() && page[at] == ' ') {
                ++at;
            }
            if (at >= page.size() || page[at] != '=') {
                continue;
            }
            ++at;
            while (at < page.size() && page[at] == ' ') {
                ++at;
            }
            if (at >= page.size()) {
                continue;
            }
            std::size_t end = 0;
            if (page[at] == '"' || page[at] == '\'') {
                end = page.find(page[at], at + 1);
                ++at;
            } else {
                end = page.find_first_of(" \t\r\n>", at);
            }
            if (end == std::string::npos) {
                end = page.size();
            }
            values.push_back(page.substr(at, end - at));
        }
    }
    return values;
}

// "scheme:" before any "/", "?" or "#".
bool hasScheme(const std::string& link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon == 0 || colon > link.find_first_of("/?#")) {
        return false;
    }
    return std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool isInside(const fs::path& file, const fs::path& folder) {
    const std::string f = file.lexically_normal().string();
    const std::string d = folder.lexically_normal().string() + "/";
    return f.rfind(d, 0) == 0;
}

// What is wrong with one stored page: links that do not lead to a file of
// the mirror, absolute links to the site left unrewritten, scripts left in.
void checkPage(const fs::path& file, const fs::path& mirror, const std::string& origin,
               std::vector<std::string>& problems) {
    const std::string page = testing::readFileText(file);
    const std::string where = file.lexically_relative(mirror).string() + ": ";
    for (std::string link : linkValues(page)) {
        link = link.substr(0, link.find('#'));
        if (link.empty()) {
            continue; // a fragment within the page
        }
        if (hasScheme(link)) {
            for (const char* scheme : {"http://", "https://"}) {
                if (startsWithNoCase(link, scheme + origin)) {
                    problems.push_back(where + "link to the site left absolute: " + link);
                }
            }
            continue;
        }
        const fs::path target =
            link.front() == '/' ? fs::path(link) : (file.parent_path() / link).lexically_normal();
        if (!isInside(target, mirror) || !fs::is_regular_file(target)) {
            problems.push_back(where + "local link leads to no file of the mirror: " + link);
        }
    }
    for (std::size_t pos = findNoCase(page, "<script"); pos != std::string::npos;
         pos = findNoCase(page, "<script", pos + 1)) {
        const bool afterTitle =
            pos >= 8 && equalsNoCase(std::string_view(page).substr(pos - 8, 8), "</title>");
        const bool untitledStart = pos == 0 && findNoCase(page, "</title>") == std::string::npos;
        const bool silencer =
            page.compare(pos, SILENCER.size(), SILENCER) == 0 && (afterTitle || untitledStart);
        if (!silencer) {
            problems.push_back(where + "script left at byte " + std::to_string(pos));
        }
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < 30; ++i) {
        text += lines[i] + "\n";
    }
    if (lines.size() > 30) {
        text += "... and " + std::to_string(lines.size() - 30) + " more\n";
    }
    return text;
}

TEST(CliEndToEnd, BooksAGeneratedSiteWithEveryPageAndLinkInPlace) {
    testing::TestTempFolder temp;
    testing::ScopedEnv tmpdir("TMPDIR", temp.str());
    // The run reads the stored settings and records its job in the history:
    // both live in the test's own folders, never the user's.
    testing::ScopedEnv config("XDG_CONFIG_HOME", temp.str() + "/config");
    testing::ScopedEnv data("XDG_DATA_HOME", temp.str() + "/data");
    const fs::path siteFolder = temp.path() / "site";
    TestHttpServer server(test_support::TestHttpServerOptions{false, siteFolder.string()});
    const bench::RealisticSite site =
        bench::generateRealisticSite(siteFolder, server.hostPort(), 40);
    const std::string base = "http://" + server.hostPort();
    const std::string savePath = (temp.path() / "books" / "harbour.job").string();

    const testing::CliResult result =
        testing::runCli({"--mode", "2", base + site.rootPath, savePath}, temp.path());
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;

    const std::string jobPath = jobPathFromSavePath(savePath);
    const fs::path mirror = fs::path(jobPath).parent_path();
    const NamingContext naming{mirror.string()};
    auto localFile = [&](const std::string& path) {
        return fs::path(LocalPathForUrl(naming, FoldQuery(base + path)));
    };
    ASSERT_TRUE(fs::is_regular_file(localFile(site.rootPath)));
    EXPECT_TRUE(fs::exists(mirror / "ShortCut RootPage.desktop"));

    // Every page, with its own content (the case twins must not overwrite
    // each other), and every resource.
    std::vector<std::string> problems;
    for (const bench::SitePage& page : site.pages) {
        const fs::path file = localFile(page.path);
        if (!fs::is_regular_file(file)) {
            problems.push_back("page not stored: " + page.path);
        } else if (testing::readFileText(file).find(page.marker) == std::string::npos) {
            problems.push_back("page stored with other content: " + page.path);
        }
    }
    for (const std::string& resource : site.resources) {
        if (!fs::is_regular_file(localFile(resource))) {
            problems.push_back("resource not stored: " + resource);
        }
    }
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // Every local link of every stored page leads to a file of the mirror,
    // and only the error-silencing script is left.
    problems.clear();
    for (const bench::SitePage& page : site.pages) {
        if (fs::is_regular_file(localFile(page.path))) {
            checkPage(localFile(page.path), mirror, server.hostPort(), problems);
        }
    }
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // The job file: finished, the root, and every page done.
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath, job));
    EXPECT_EQ(job.status, JOB_STATUS_FINISHED);
    EXPECT_EQ(job.root, base + site.rootPath);
    std::set<fs::path> done;
    for (const std::string& line : job.done) {
        done.insert(fs::path(LocalPathForUrl(naming, FoldQuery(parseUrlLine(line).text))));
    }
    problems.clear();
    for (const bench::SitePage& page : site.pages) {
        if (done.count(localFile(page.path)) == 0) {
            problems.push_back("not listed as done: " + page.path);
        }
    }
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // The default outputs: the book beside the mirror, one text file per
    // page, and the job in the user's download history.
    const std::string book = ChmBookPath(jobPath);
    ASSERT_TRUE(fs::is_regular_file(book)) << result.err;
    EXPECT_GT(fs::file_size(book), 4096u);
    std::size_t texts = 0;
    for (const auto& entry :
         fs::directory_iterator(temp.path() / "books" / "harbour" / "harbour_TXT_DIR")) {
        texts += entry.path().extension() == ".txt" ? 1 : 0;
    }
    EXPECT_EQ(texts, site.pages.size());
    const std::vector<HistoryRecord> history = DecodeHistoryFile(
        testing::readFileText(temp.path() / "data" / "Lumetta" / "hstRecord.data"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].url, base + site.rootPath);
    EXPECT_EQ(history[0].jobPath, jobPath);
}

// Usage errors end with exit code 2 and the message, before anything is
// fetched or written.
TEST(CliEndToEnd, InvalidUsageExitsTwoWithTheMessage) {
    testing::TestTempFolder temp;
    testing::ScopedEnv password("LUMETTA_PROXY_PASSWORD", std::nullopt);
    const std::string save = temp.str() + "/site.job";
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {{"   ", save}, "Please input valid URL!"},
        {{"example.com", "relative/site.job"}, "Please select directory to save task file!"},
        {{"example.com", save, "--threads", "4"}, "--threads must be 3, 5, 7, 10 or 20"},
        {{"--proxy", "127.0.0.1:9", "--proxy-user", "bob", "example.com", save},
         "--proxy-user needs a password"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const testing::CliResult result = testing::runCli(row.args, temp.path());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_FALSE(fs::exists(temp.path() / "site"));
    const testing::CliResult help = testing::runCli({"--help"}, temp.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: lumetta-cli [options] URL SAVE_PATH\n", 0), 0u);
}

} // namespace
} // namespace lumetta

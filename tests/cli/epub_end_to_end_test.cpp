// The EPUB of a realistic site: lumetta-cli mirrors the generated site from
// a loopback server with --output epub, and the book must pass epubcheck
// (Debian's package, run from its jar) without an error or a warning and
// hold every page of the site.
#include "cli_process.h"

#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "site_generator.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;

// Whether this file exists decides if the test runs or is skipped.
constexpr const char* EPUBCHECK_JAR = "/usr/share/java/epubcheck.jar";

// Runs `command` through the shell; its standard output and error.
std::string commandOutput(const std::string& command, int& status) {
    std::string output;
    // The redirection merges standard error into the pipe, so the caller can search one string.
    // Appended at the end, it covers only the last command if `command` is a pipeline or list.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        // Nonzero, so a caller that expects 0 also fails when no shell could be started.
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Reads until end of file before pclose, so the child can't block on a full pipe. The buffer
    // has no terminating zero, hence the append by count.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    // This is a wait status, not an exit code: on Linux, exit code 1 arrives here as 256. Compare
    // it only with 0, or decode it with WEXITSTATUS.
    status = ::pclose(pipe);
    return output;
}

TEST(EpubEndToEnd, TheRealisticSitesBookPassesEpubcheckWithEveryPage) {
    if (!fs::exists(EPUBCHECK_JAR)) {
        GTEST_SKIP() << "epubcheck is not installed";
    }
    // Declared first and so destroyed last, after the server that is given a folder inside it.
    testing::TestTempFolder temp;
    testing::ScopedEnv tmpdir("TMPDIR", temp.str());
    testing::ScopedEnv config("XDG_CONFIG_HOME", temp.str() + "/config");
    testing::ScopedEnv data("XDG_DATA_HOME", temp.str() + "/data");
    const fs::path siteFolder = temp.path() / "site";
    // The server comes before the site because the generator needs its host and port.
    TestHttpServer server(test_support::TestHttpServerOptions{false, siteFolder.string()});
    const bench::RealisticSite site =
        bench::generateRealisticSite(siteFolder, server.hostPort(), 40);
    const std::string savePath = (temp.path() / "books" / "harbour.job").string();

    const testing::CliResult result =
        testing::runCli({"--mode", "2", "--output", "epub",
                         "http://" + server.hostPort() + site.rootPath, savePath},
                        temp.path());
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    const fs::path book = fs::path(jobPathFromSavePath(savePath)).parent_path() / "harbour.epub";
    ASSERT_TRUE(fs::is_regular_file(book)) << result.err;
    EXPECT_FALSE(fs::exists(book.parent_path() / "harbour.chm"));

    int status = 0;
    const std::string check = commandOutput(
        "java -jar " + std::string(EPUBCHECK_JAR) + " '" + book.string() + "'", status);
    EXPECT_EQ(status, 0) << check;
    // Checked besides the status, since epubcheck can exit with 0 when it found only warnings.
    EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;

    // Every page's own text is in the book.
    const fs::path unpacked = temp.path() / "unpacked";
    const std::string extract =
        "7z x -y -o'" + unpacked.string() + "' '" + book.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(extract.c_str()), 0) << extract;
    // The pages are joined in whatever order the directory walk gives, so a marker counts wherever
    // it appears; the search doesn't tell which file holds it.
    std::string everything;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        if (entry.path().extension() == ".xhtml") {
            everything += testing::readFileText(entry.path());
        }
    }
    // Collected rather than asserted one by one, so a failure reports the count.
    std::vector<std::string> missing;
    for (const bench::SitePage& page : site.pages) {
        if (everything.find(page.marker) == std::string::npos) {
            missing.push_back(page.path);
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " pages missing, the first "
                                 << (missing.empty() ? "" : missing.front());
}

} // namespace
} // namespace lumetta

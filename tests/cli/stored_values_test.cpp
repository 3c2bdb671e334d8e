// The stored settings a run starts from, checked like given options; the
// limits a run applies; which certificates https trusts; the files and
// folders a run checks before it starts.
#include "cli/cli_arguments.h"
#include "cli/settings_file_check.h"
#include "cli/start_checks.h"
#include "cli/stored_values.h"
#include "cli/trusted_certificates.h"

#include "job/profile_ini.h"

#include "job/job_path.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetta::cli {
namespace {

namespace fs = std::filesystem;

struct StoredRow {
    const char* name;
    std::function<void(StartingOptions&)> store;
    std::string notice; // empty: the value is in range and kept
    std::function<void(const StartingOptions&)> check;
};

const StoredRow STORED_ROWS[] = {
    {"download mode 9", [](StartingOptions& s) { s.download.DOWN_MODE = 9; },
     "stored DOWN_MODE 9 is not 1 to 4; using 1",
     [](const StartingOptions& s) { EXPECT_EQ(s.download.DOWN_MODE, 1); }},
    {"download mode 0", [](StartingOptions& s) { s.download.DOWN_MODE = 0; },
     "stored DOWN_MODE 0 is not 1 to 4; using 1",
     [](const StartingOptions& s) { EXPECT_EQ(s.download.DOWN_MODE, 1); }},
    {"depth 7", [](StartingOptions& s) { s.download.DOWN_LAY = 7; },
     "stored DOWN_LAY 7 is not 0 to 6; using 0",
     [](const StartingOptions& s) { EXPECT_EQ(s.download.DOWN_LAY, 0); }},
    {"worker position past the table", [](StartingOptions& s) { s.system.THREAD_NUM = 5; },
     "stored THREAD_NUM 5 is not 0 to 4; using 3",
     [](const StartingOptions& s) { EXPECT_EQ(s.system.THREAD_NUM, 3); }},
    {"negative time-out position", [](StartingOptions& s) { s.system.CONNECT_WAIT_TIME = -1; },
     "stored CONNECT_WAIT_TIME -1 is not 0 to 6; using 4",
     [](const StartingOptions& s) { EXPECT_EQ(s.system.CONNECT_WAIT_TIME, 4); }},
    {"retry position 9", [](StartingOptions& s) { s.system.CONNECT_TRY = 9; },
     "stored CONNECT_TRY 9 is not 0 to 4; using 2",
     [](const StartingOptions& s) { EXPECT_EQ(s.system.CONNECT_TRY, 2); }},
    {"mode 4 without its phrase, which is never stored",
     [](StartingOptions& s) { s.download.DOWN_MODE = 4; },
     "stored DOWN_MODE 4 needs a phrase, which is never stored; using 1 (give --mode 4 "
     "--phrase TEXT for mode 4)",
     [](const StartingOptions& s) { EXPECT_EQ(s.download.DOWN_MODE, 1); }},
    {"output bits 8", [](StartingOptions& s) { s.system.DOWN_MODE = 8; },
     "stored output DOWN_MODE 8 is not 0 to 7; using 3",
     [](const StartingOptions& s) { EXPECT_EQ(s.system.DOWN_MODE, 3); }},
    {"limit switch 2", [](StartingOptions& s) { s.download.ENABLE_LIMIT = 2; },
     "stored ENABLE_LIMIT 2 is not 0 to 1; using 0",
     [](const StartingOptions& s) { EXPECT_EQ(s.download.ENABLE_LIMIT, 0); }},
    {"values in range are kept",
     [](StartingOptions& s) {
         s.download.DOWN_MODE = 3;
         s.download.DOWN_LAY = 6;
         s.system.THREAD_NUM = 4;
         s.system.DOWN_MODE = 7; // chm, text and epub
     },
     "",
     [](const StartingOptions& s) {
         EXPECT_EQ(s.download.DOWN_MODE, 3);
         EXPECT_EQ(s.download.DOWN_LAY, 6);
         EXPECT_EQ(s.system.THREAD_NUM, 4);
         EXPECT_EQ(s.system.DOWN_MODE, 7);
     }},
};

TEST(CliStoredValues, OutOfRangeValuesAreReportedAndReplacedForTheRun) {
    for (const StoredRow& row : STORED_ROWS) {
        SCOPED_TRACE(row.name);
        StartingOptions start = loadStartingOptions();
        row.store(start);
        const std::vector<std::string> notices = repairStoredValues(start);
        if (row.notice.empty()) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], row.notice);
        }
        row.check(start);
    }
}

TEST(CliStoredValues, AZeroLimitCountsOnlyWhenLimitsAreOn) {
    DownloadOptions options;
    options.MAX_FILE_NUM = 0;
    EXPECT_FALSE(hasZeroLimit(options));
    options.ENABLE_LIMIT = 1;
    EXPECT_TRUE(hasZeroLimit(options));
    options.MAX_FILE_NUM = 5;
    EXPECT_FALSE(hasZeroLimit(options));
    options.MAX_TOTLE_SIZE = -3;
    EXPECT_TRUE(hasZeroLimit(options));
    options.MAX_TOTLE_SIZE = 5;
    options.MAX_FILE_SIZE = 0;
    EXPECT_TRUE(hasZeroLimit(options));
    // A limit given on the command line lifts the stored zero ones.
    StartingOptions start = loadStartingOptions();
    start.download = options;
    ParseOutcome parsed = parseArguments({"--max-files", "9", "http://h/", "/b/s.job"}, start);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_FALSE(hasZeroLimit(parsed.request.download));
}

struct InUseRow {
    const char* name;
    std::function<void(StartingOptions&)> store;
    std::vector<std::string> args;
    std::string used;
};

const InUseRow IN_USE_ROWS[] = {
    {"the defaults: nothing to say", [](StartingOptions&) {}, {}, ""},
    {"stored mode, proxy and limits",
     [](StartingOptions& s) {
         s.download.DOWN_MODE = 3;
         s.download.PROXY_ENABLE = 1;
         s.download.PROXY_NAME = "proxy.lan:3128";
         s.download.ENABLE_LIMIT = 1;
     },
     {},
     "mode 3, proxy proxy.lan:3128 (--no-proxy bypasses it), limits"},
    {"stored depth in mode 1", [](StartingOptions& s) { s.download.DOWN_LAY = 2; }, {}, "depth 2"},
    {"options given replace what is stored",
     [](StartingOptions& s) {
         s.download.DOWN_MODE = 3;
         s.download.PROXY_ENABLE = 1;
         s.download.PROXY_NAME = "proxy.lan:3128";
         s.download.ENABLE_LIMIT = 1;
     },
     {"--mode", "2", "--no-proxy", "--max-size", "10"},
     ""},
};

TEST(CliStoredValues, TheRunNamesTheStoredSettingsItUses) {
    for (const InUseRow& row : IN_USE_ROWS) {
        SCOPED_TRACE(row.name);
        StartingOptions start = loadStartingOptions();
        row.store(start);
        std::vector<std::string> args = row.args;
        args.push_back("http://h/");
        args.push_back("/b/s.job");
        ParseOutcome parsed = parseArguments(args, start);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(storedSettingsInUse(parsed.request), row.used);
    }
}

TEST(CliLimits, AGivenLimitIsTheOnlyOneInForce) {
    StartingOptions start = loadStartingOptions();
    start.download.ENABLE_LIMIT = 1; // stored: 500 files, 1000 MB, 5 MB
    struct Row {
        std::vector<std::string> args;
        std::string text;
    };
    const Row rows[] = {
        {{}, "500 files, 1000 MB in all, 5 MB per file"},
        {{"--max-file-size", "20"}, "any number of files, no total size limit, 20 MB per file"},
        {{"--max-files", "1"}, "1 file, no total size limit, no file size limit"},
        {{"--max-size", "7", "--max-files", "30"}, "30 files, 7 MB in all, no file size limit"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back("http://h/");
        args.push_back("/b/s.job");
        ParseOutcome parsed = parseArguments(args, start);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.request.download.ENABLE_LIMIT, 1);
        EXPECT_EQ(limitsText(parsed.request.download), row.text);
    }
}

TEST(CliTrustedCertificates, ChosenAsTheCurlToolChoosesThem) {
    struct Row {
        const char* name;
        std::string option;
        std::map<std::string, std::string> environment;
        std::string file;
        std::string folder;
    };
    const Row rows[] = {
        {"nothing: the system's", "", {}, "", ""},
        {"the option wins",
         "/o.pem",
         {{"CURL_CA_BUNDLE", "/b.pem"}, {"SSL_CERT_FILE", "/f.pem"}},
         "/o.pem",
         ""},
        {"CURL_CA_BUNDLE before SSL_CERT_FILE and SSL_CERT_DIR",
         "",
         {{"CURL_CA_BUNDLE", "/b.pem"}, {"SSL_CERT_FILE", "/f.pem"}, {"SSL_CERT_DIR", "/d"}},
         "/b.pem",
         ""},
        {"SSL_CERT_FILE and SSL_CERT_DIR together",
         "",
         {{"SSL_CERT_FILE", "/f.pem"}, {"SSL_CERT_DIR", "/d"}},
         "/f.pem",
         "/d"},
        {"an empty variable counts as unset",
         "",
         {{"CURL_CA_BUNDLE", ""}, {"SSL_CERT_DIR", "/d"}},
         "",
         "/d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TrustedCertificates chosen = chooseTrustedCertificates(
            row.option, [&row](const char* name) -> std::optional<std::string> {
                const auto found = row.environment.find(name);
                if (found == row.environment.end()) {
                    return std::nullopt;
                }
                return found->second;
            });
        EXPECT_EQ(chosen.file, row.file);
        EXPECT_EQ(chosen.folder, row.folder);
    }
}

TEST(CliStartChecks, FoldersThatCannotBeUsedAreNamedWithTheReason) {
    testing::TestTempFolder temp;
    const std::string base = temp.str();
    std::ofstream(base + "/taken") << "a file";
    struct Row {
        const char* name;
        std::string savePath;
        std::string message; // a part of it; empty: no problem
    };
    const Row rows[] = {
        {"a usable folder", base + "/books/site.job", ""},
        {"the project name taken by a file", base + "/taken.job",
         "cannot create the folder " + base + "/taken: a file of that name is in the way"},
        {"a folder of the path is a file", base + "/taken/deeper/site.job",
         "cannot create the folder " + base + "/taken: a file of that name is in the way"},
        {"a name too long for the file system", base + "/" + std::string(250, 'n') + ".job",
         "File name too long"},
        {"a path too long for the system",
         base + "/" +
             [] {
                 std::string deep;
                 for (int i = 0; i < 40; ++i) {
                     deep += std::string(120, 'd') + "/";
                 }
                 return deep;
             }() +
             "site.job",
         "File name too long"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StartProblem problem = checkSaveFolders(row.savePath);
        if (row.message.empty()) {
            EXPECT_FALSE(problem.found) << problem.message;
            EXPECT_TRUE(
                fs::is_directory(fs::path(jobPathFromSavePath(row.savePath)).parent_path()));
            continue;
        }
        ASSERT_TRUE(problem.found);
        EXPECT_NE(problem.message.find("the save path cannot be used"), std::string::npos);
        EXPECT_NE(problem.message.find(row.message), std::string::npos) << problem.message;
    }
}

TEST(CliStartChecks, AReadOnlyFolderIsNamed) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    testing::TestTempFolder temp;
    fs::create_directory(temp.path() / "locked");
    fs::permissions(temp.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const StartProblem problem = checkSaveFolders(temp.str() + "/locked/site.job");
    fs::permissions(temp.path() / "locked", fs::perms::owner_all);
    ASSERT_TRUE(problem.found);
    EXPECT_NE(problem.message.find(temp.str() + "/locked/site: Permission denied"),
              std::string::npos)
        << problem.message;
}

TEST(CliStartChecks, TheTemporaryFolderMustBeAFolderToWriteIn) {
    testing::TestTempFolder temp;
    std::ofstream(temp.str() + "/file") << "x";
    struct Row {
        std::string tmpdir;
        std::string message; // empty: usable
    };
    const Row rows[] = {
        {temp.str(), ""},
        {temp.str() + "/missing", temp.str() + "/missing: No such file or directory"},
        {temp.str() + "/file", temp.str() + "/file: Not a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tmpdir);
        testing::ScopedEnv tmpdir("TMPDIR", row.tmpdir);
        const StartProblem problem = checkTempFolder();
        EXPECT_EQ(problem.found, !row.message.empty()) << problem.message;
        if (!row.message.empty()) {
            EXPECT_NE(problem.message.find("the temporary folder cannot be used"),
                      std::string::npos);
            EXPECT_NE(problem.message.find(row.message), std::string::npos) << problem.message;
        }
    }
}

TEST(CliSettingsFile, AFileThatCannotBeReadIsReported) {
    testing::TestTempFolder temp;
    EXPECT_EQ(unreadableSettingsNotice(temp.str() + "/absent.conf"), "");
    std::ofstream(temp.str() + "/good.conf") << "[SYSCONFIG]\nTHREAD_NUM=2\n";
    EXPECT_EQ(unreadableSettingsNotice(temp.str() + "/good.conf"), "");
    fs::create_directory(temp.path() / "folder.conf");
    EXPECT_NE(unreadableSettingsNotice(temp.str() + "/folder.conf")
                  .find("the settings file " + temp.str() +
                        "/folder.conf cannot be read (not a "
                        "regular file)"),
              std::string::npos);
    {
        std::ofstream big(temp.str() + "/big.conf");
        big << std::string(MAX_PROFILE_FILE_BYTES + 1, ';');
    }
    EXPECT_NE(unreadableSettingsNotice(temp.str() + "/big.conf").find("larger than"),
              std::string::npos);
}

} // namespace
} // namespace lumetta::cli

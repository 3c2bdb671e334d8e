/*
 * Checks the rules for folder paths and file names, the splitting of a path at its last slash, and
 * the creation of nested folders. The string tests work in memory; the EnsureFolder tests each use
 * a temporary folder and judge the result by the return value, 1 or 0, together with the disk or
 * errno.
 */
#include "html/folder_paths.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

TEST(IsValidFolderPath, AbsolutePathsWithoutEmptyPartsOrControlBytes) {
    const std::pair<const char*, bool> cases[] = {
        {"/a/b", true}, {"/a b/c", true}, {"/a/b/", true},  {"/x", true},     {"/", false},
        {"", false},    {"a/b", false},   {"/a//b", false}, {"/a\tb", false}, {"/a\x7f", false},
    };
    for (const auto& [path, valid] : cases) {
        EXPECT_EQ(IsValidFolderPath(path), valid) << path;
    }
}

TEST(IsValidFileName, RefusesEmptyNamesAndTheNineCharacters) {
    EXPECT_TRUE(IsValidFileName("site.job"));
    EXPECT_TRUE(IsValidFileName("my site"));
    EXPECT_FALSE(IsValidFileName(""));
    for (char c : std::string("\\/:*?\"<>|")) {
        EXPECT_FALSE(IsValidFileName(std::string("a") + c + "b")) << c;
    }
}

TEST(TitleToFileName, BlanksWhatNamesCannotHold) {
    // Each refused character becomes one blank, so the length stays the same: after "What", the
    // question mark, quote, blank and "<" give four blanks. The "&" is kept.
    std::string title = "Q&A: \"What?\" <a/b\\c|d*e>";
    TitleToFileName(title);
    EXPECT_EQ(title, "Q&A   What    a b c d e ");
}

TEST(PathParts, FolderAndFileOfPath) {
    EXPECT_EQ(FolderOfPath("/a/b/c.htm"), "/a/b");
    EXPECT_EQ(FileNameOfPath("/a/b/c.htm"), "c.htm");
    EXPECT_EQ(FolderOfPath("/c.htm"), "/");
    EXPECT_EQ(FileNameOfPath("/c.htm"), "c.htm");
    EXPECT_EQ(FolderOfPath("c.htm"), "");
    EXPECT_EQ(FileNameOfPath("c.htm"), "c.htm");
    EXPECT_EQ(FileNameOfPath("/a/"), "");
}

TEST(EnsureFolder, CreatesEveryMissingLevel) {
    TestTempFolder temp;
    std::string deep = temp.str() + "/a/b/c/d";
    EXPECT_EQ(EnsureFolder(deep), 1);
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing folder is fine and nothing else appears.
    EXPECT_EQ(EnsureFolder(temp.str() + "/a/b/"), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.str() + "/a/b"), fs::directory_iterator()),
              1);
}

TEST(EnsureFolder, FailsOnAFileInTheWayAndOnInvalidPaths) {
    TestTempFolder temp;
    std::ofstream(temp.str() + "/file") << "x";
    // Cleared first, because library calls do not reset errno on success and an old value would
    // satisfy the check below.
    errno = 0;
    EXPECT_EQ(EnsureFolder(temp.str() + "/file/sub"), 0);
    EXPECT_NE(errno, 0);
    EXPECT_EQ(EnsureFolder(temp.str() + "/file"), 0);
    for (const char* bad : {"relative/dir", "/a//b", "/"}) {
        errno = 0;
        EXPECT_EQ(EnsureFolder(bad), 0) << bad;
        EXPECT_EQ(errno, ENOTDIR) << bad;
    }
}

TEST(EnsureFolder, ConcurrentOverlappingChainsAllSucceed) {
    TestTempFolder temp;
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes its own
    // element, so no lock is needed; -1 marks a result that was not written.
    std::vector<int> results(8, -1);
    for (int t = 0; t < 8; ++t) {
        // t % 3 spreads eight threads over three targets under one shared chain, so a level that
        // another thread has just created must count as success.
        threads.emplace_back(
            [&, t] { results[t] = EnsureFolder(temp.str() + "/x/y/z/t" + std::to_string(t % 3)); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(results[t], 1) << t;
    }
    EXPECT_TRUE(fs::is_directory(temp.str() + "/x/y/z/t2"));
}

} // namespace
} // namespace lumetta

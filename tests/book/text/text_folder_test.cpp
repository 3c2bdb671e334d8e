/*
 * Checks that GetTextFolder drops the last two parts of a job path and returns a child of the
 * folder that remains, named after that folder plus _TXT_DIR/. Results are compared as exact
 * strings, trailing slash included, and the disk is then checked, because the call names the
 * folder and also tries to create it.
 */
#include "book/text/text_folder.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

TEST(GetTextFolder, SiblingOfTheSourceFolderNamedAfterTheProject) {
    TestTempFolder temp;
    const std::string root = temp.str();
    const std::pair<std::string, std::string> cases[] = {
        {root + "/site/site_WEB_SRC/site.job", root + "/site/site_TXT_DIR/"},
        {root + "/site/site_WEB_SRC/", root + "/site/site_TXT_DIR/"},
        // The name comes from the project folder, not from the job file.
        {root + "/books/my.book/src/other.job", root + "/books/my.book/my.book_TXT_DIR/"},
    };
    for (const auto& [path, folder] : cases) {
        EXPECT_EQ(GetTextFolder(path), folder) << path;
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST(GetTextFolder, EmptyWithoutTwoFoldersAboveTheLastPart) {
    // The root does not count as a folder: /x/site.job has only x above its last part, one short
    // of two.
    for (const char* path : {"", "site.job", "/site.job", "src/site.job", "/x/site.job"}) {
        EXPECT_EQ(GetTextFolder(path), "") << path;
    }
}

TEST(GetTextFolder, NamedEvenWhenItCannotBeCreated) {
    TestTempFolder temp;
    // A regular file takes the project folder's place, so no directory can be made below it.
    const std::string blocker = temp.str() + "/file";
    { std::ofstream(blocker) << "x"; }
    EXPECT_EQ(GetTextFolder(blocker + "/src/site.job"), blocker + "/file_TXT_DIR/");
    EXPECT_FALSE(fs::exists(blocker + "/file_TXT_DIR"));
    // A relative path is named but never created.
    EXPECT_EQ(GetTextFolder("site/src/site.job"), "site/site_TXT_DIR/");
    EXPECT_FALSE(fs::exists("site/site_TXT_DIR"));
}

} // namespace
} // namespace lumetta

#include "engine/download_target.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

struct UrlCase {
    const char* typed;
    const char* normalized; // null: refused
};

const UrlCase URL_CASES[] = {
    {"example.com", "http://example.com/"},
    {"  Example.COM/Docs/Page.HTML\t", "http://example.com/Docs/Page.HTML"},
    {"HTTP://Example.com", "http://example.com/"},
    {"https://example.com/List.php?Page=2", "https://example.com/List.php?Page=2"},
    {"127.0.0.1:8080", "http://127.0.0.1:8080/"},
    {"example.com?q=1", "http://example.com/?q=1"},
    {"", nullptr},
    {"   ", nullptr},
    {"http://", nullptr},
    {"http:///path", nullptr},
    {"example.com/\x1b[2J", nullptr},
};

TEST(CliDownloadTarget, RootUrlIsTrimmedNormalizedOrRefused) {
    for (const UrlCase& row : URL_CASES) {
        SCOPED_TRACE(row.typed);
        std::string url = row.typed;
        const bool valid = validateRootUrl(url);
        EXPECT_EQ(valid, row.normalized != nullptr);
        if (valid) {
            EXPECT_EQ(url, row.normalized);
        }
    }
}

struct SavePathCase {
    const char* typed;
    bool valid;
};

const SavePathCase SAVE_PATH_CASES[] = {
    {"/home/me/books/site.job", true},
    {"  /home/me/site.job ", true},
    {"/home/me/site", true},       // no extension: the whole name is the project name
    {"/site.job", false},          // the root folder itself is not a valid folder path
    {"books/site.job", false},     // not absolute
    {"site.job", false},           // a bare file name
    {"/home/me/", false},          // no file name
    {"/home/me/.job", false},      // no project name before the first "."
    {"/home//me/site.job", false}, // an empty folder name
    {"/home/me//site.job", false}, // the same, just before the file name
    {"/home/me/si:te.job", true},  // Linux allows it
    {"/home/me/si*te.job", true},  // Linux allows it
    {"/home/me/si?te.job", true},  // Linux allows it
    {"/home/me/si\"te.job", true}, // Linux allows it
    {"/home/me/si<te>.job", true}, // Linux allows it
    {"/home/me/si|te.job", true},  // Linux allows it
    {"/home/me/si\\te.job", true}, // Linux allows it
    {"/home/me/si\x01te.job", false},
    {"/home/m\x7f/site.job", false},
    {"", false},
};

TEST(CliDownloadTarget, SavePathFollowsTheFlowsRulesInPosixForm) {
    for (const SavePathCase& row : SAVE_PATH_CASES) {
        SCOPED_TRACE(row.typed);
        std::string path = row.typed;
        EXPECT_EQ(validateSavePath(path), row.valid);
        if (row.valid) {
            EXPECT_EQ(path.front(), '/');
            EXPECT_NE(path.back(), ' ');
        }
    }
}

TEST(CliDownloadTarget, AFileAtTheSavePathIsDeletedAFolderIsNot) {
    testing::TestTempFolder temp;
    const std::filesystem::path file = temp.path() / "site.job";
    std::ofstream(file) << "old job";
    EXPECT_TRUE(removeFileAtSavePath(file.string()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(removeFileAtSavePath(file.string())); // nothing there: fine

    // A link is removed, not what it points to.
    const std::filesystem::path target = temp.path() / "keep.txt";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, file);
    EXPECT_TRUE(removeFileAtSavePath(file.string()));
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_TRUE(std::filesystem::exists(target));

    const std::filesystem::path folder = temp.path() / "folder.job";
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(removeFileAtSavePath(folder.string()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace
} // namespace lumetta

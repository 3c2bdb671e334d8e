#include "engine/known_paths.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

// The first answer about a path is the file system's; it holds until the
// job says it created the file, so a crawl asks about each path once.
TEST(KnownPaths, AnswersOnceFromTheFileSystemThenFromWhatTheJobDid) {
    TestTempFolder temp;
    const std::string present = (temp.path() / "present.html").string();
    const std::string absent = (temp.path() / "absent.html").string();
    std::ofstream(present) << "page";
    KnownPaths known;
    EXPECT_TRUE(known.exists(present));
    EXPECT_FALSE(known.exists(absent));
    // Written behind its back: the answer stands until the job tells it.
    std::ofstream(absent) << "page";
    EXPECT_FALSE(known.exists(absent));
    known.created(absent);
    EXPECT_TRUE(known.exists(absent));
    // Created by the job before it was ever asked about.
    const std::string fresh = (temp.path() / "fresh.html").string();
    known.created(fresh);
    EXPECT_TRUE(known.exists(fresh));
    // A new job asks again.
    known.clear();
    EXPECT_FALSE(known.exists(fresh));
}

TEST(KnownPaths, EnsureFolderMakesEachFolderOnceAndFailsWhereAFileIs) {
    TestTempFolder temp;
    const std::string deep = (temp.path() / "a" / "b" / "c").string();
    KnownPaths known;
    EXPECT_TRUE(known.ensureFolder(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(known.exists(deep));
    const std::string file = (temp.path() / "file").string();
    std::ofstream(file) << "x";
    EXPECT_TRUE(known.exists(file));
    // A file where a folder is wanted: not a folder, and not taken for one.
    EXPECT_FALSE(known.ensureFolder(file));
    EXPECT_FALSE(known.ensureFolder(file + "/below"));
    // A folder that was asked about as missing is made when wanted.
    const std::string later = (temp.path() / "later").string();
    EXPECT_FALSE(known.exists(later));
    EXPECT_TRUE(known.ensureFolder(later));
    EXPECT_TRUE(fs::is_directory(later));
    EXPECT_TRUE(known.exists(later));
}

TEST(KnownPaths, MemoryStaysWithinItsCap) {
    TestTempFolder temp;
    KnownPaths known;
    const std::string base = (temp.path() / "missing-").string();
    for (std::size_t i = 0; i < KNOWN_PATHS_MAX + 10; ++i) {
        known.created(base + std::to_string(i));
        ASSERT_LE(known.size(), KNOWN_PATHS_MAX);
    }
    // Forgotten entries are asked again: the file system says missing.
    EXPECT_FALSE(known.exists(base + "0"));
    EXPECT_TRUE(known.exists(base + std::to_string(KNOWN_PATHS_MAX + 9)));
}

} // namespace
} // namespace lumetta

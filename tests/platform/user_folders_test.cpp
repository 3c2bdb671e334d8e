#include "platform/user_folders.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace lumetta {
namespace {

using testing::ScopedEnv;
using testing::TestTempFolder;

struct FolderCase {
    const char* name;
    std::optional<std::string> config; // XDG_CONFIG_HOME
    std::optional<std::string> data;   // XDG_DATA_HOME
    const char* settingsFile;
    const char* dataFolder;
};

TEST(UserFolders, XdgVariablesWhenAbsoluteElseHome) {
    const std::vector<FolderCase> cases{
        {"unset", std::nullopt, std::nullopt, "/home/u/.config/LUMETTA/Lumetta.conf",
         "/home/u/.local/share/Lumetta"},
        {"absolute", "/cfg", "/dat", "/cfg/LUMETTA/Lumetta.conf", "/dat/Lumetta"},
        {"empty", "", "", "/home/u/.config/LUMETTA/Lumetta.conf", "/home/u/.local/share/Lumetta"},
        {"relative", "cfg", "dat", "/home/u/.config/LUMETTA/Lumetta.conf",
         "/home/u/.local/share/Lumetta"},
    };
    ScopedEnv home("HOME", "/home/u");
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(settingsFilePath(), c.settingsFile);
        EXPECT_EQ(applicationDataFolder(), c.dataFolder);
    }
}

TEST(UserFolders, HomeFromThePasswordDatabaseWhenUnset) {
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const std::string folder = userDataFolder();
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.local/share")) << folder;
}

TEST(UserFolders, PrivateFolderCreatedWithParents) {
    TestTempFolder temp;
    const auto deep = temp.path() / "a" / "b" / "c";
    ASSERT_TRUE(ensurePrivateFolder(deep.string()));
    for (const auto& folder : {temp.path() / "a", temp.path() / "a" / "b", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // An existing folder is left as it is.
    std::filesystem::permissions(deep, std::filesystem::perms(0755));
    EXPECT_TRUE(ensurePrivateFolder(deep.string() + "/"));
    EXPECT_EQ(std::filesystem::status(deep).permissions(), std::filesystem::perms(0755));
    // A file in the way.
    std::ofstream(temp.path() / "file") << "x";
    EXPECT_FALSE(ensurePrivateFolder((temp.path() / "file").string()));
    EXPECT_FALSE(ensurePrivateFolder((temp.path() / "file" / "below").string()));
    EXPECT_FALSE(ensurePrivateFolder(""));
}

} // namespace
} // namespace lumetta

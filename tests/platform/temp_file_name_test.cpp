#include "platform/temp_file_name.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestTempFolder;

void touch(const fs::path& path) {
    std::ofstream(path).put('x');
}

TEST(MakeTempFileName, TakesTheFirstFreeNumber) {
    TestTempFolder folder;
    const fs::path dir = folder.path();
    const std::string expected0 = (dir / "~tmp0.data").string();

    // With and without a trailing "/".
    EXPECT_EQ(MakeTempFileName(folder.str(), "~tmp", "data"), expected0);
    EXPECT_EQ(MakeTempFileName(folder.str() + "/", "~tmp", "data"), expected0);
    // The name is only picked, not created.
    EXPECT_FALSE(fs::exists(expected0));

    touch(dir / "~tmp0.data");
    touch(dir / "~tmp1.data");
    touch(dir / "~tmp3.data");
    EXPECT_EQ(MakeTempFileName(folder.str(), "~tmp", "data"), (dir / "~tmp2.data").string());

    // Other prefixes and extensions are counted on their own.
    EXPECT_EQ(MakeTempFileName(folder.str(), "~temp", "hhp"), (dir / "~temp0.hhp").string());

    // A folder or a dangling link takes a name as well as a file does.
    fs::create_directory(dir / "~tmp2.data");
    fs::create_symlink(dir / "missing", dir / "~tmp4.data");
    EXPECT_EQ(MakeTempFileName(folder.str(), "~tmp", "data"), (dir / "~tmp5.data").string());
}

TEST(MakeTempFileName, AbsentPrefixAndExtensionUseTheDefaults) {
    TestTempFolder folder;
    EXPECT_EQ(MakeTempFileName(folder.str()), (folder.path() / "~0.tmp").string());
    EXPECT_EQ(MakeTempFileName(folder.str(), std::nullopt, "tst"),
              (folder.path() / "~0.tst").string());
    EXPECT_EQ(MakeTempFileName(folder.str(), "x", std::nullopt),
              (folder.path() / "x0.tmp").string());
}

TEST(MakeTempFileName, AbsentFolderIsTheTemporaryFolder) {
    TestTempFolder folder;
    {
        ScopedEnv tmpdir("TMPDIR", folder.str());
        touch(folder.path() / "~tmp0.data");
        EXPECT_EQ(MakeTempFileName(std::nullopt, "~tmp", "data"),
                  (folder.path() / "~tmp1.data").string());
        EXPECT_EQ(MakeTempFileName("", "~tmp", "data"), (folder.path() / "~tmp1.data").string());
    }
    if (!fs::is_directory("/tmp")) {
        GTEST_SKIP() << "/tmp is not a folder here";
    }
    // Unset and set to "" both mean "no TMPDIR".
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedEnv tmpdir("TMPDIR", unset);
        const std::string name = MakeTempFileName(std::nullopt, "~lumetta-probe", "tmp");
        EXPECT_EQ(fs::path(name).parent_path(), fs::path("/tmp")) << name;
    }
}

} // namespace
} // namespace lumetta

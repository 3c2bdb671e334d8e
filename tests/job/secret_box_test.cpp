#include "job/secret_box.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace lumetta {
namespace {

using testing::ScopedEnv;
using testing::TestTempFolder;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class SecretBoxTest : public ::testing::Test {
protected:
    TestTempFolder folder;
    std::filesystem::path keyPath = folder.path() / "data" / "Lumetta" / "secret.key";
    SecretBox box{keyPath.string()};
};

TEST_F(SecretBoxTest, ProtectedValueOpensAndHidesTheSecret) {
    for (const std::string secret : {"hunter2", "", "with\nnewline\x01\xff=;#"}) {
        const std::optional<std::string> sealed = box.protect(secret);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_TRUE(SecretBox::isProtected(*sealed));
        EXPECT_EQ(box.reveal(*sealed), secret);
        if (!secret.empty()) {
            EXPECT_EQ(sealed->find(secret), std::string::npos);
        }
    }
    // A fresh nonce each time: the same secret never gives the same text.
    EXPECT_NE(box.protect("hunter2"), box.protect("hunter2"));
    // Another object over the same key file opens it.
    EXPECT_EQ(SecretBox(keyPath.string()).reveal(*box.protect("shared")), "shared");
}

TEST_F(SecretBoxTest, KeyFileIsCreatedOnceOwnerOnly) {
    EXPECT_EQ(box.reveal(std::string(PROTECTED_PREFIX) + "AAAA"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(keyPath)) << "reveal must not create a key";

    ASSERT_TRUE(box.protect("x"));
    EXPECT_EQ(modeOf(keyPath), 0600u);
    EXPECT_EQ(modeOf(keyPath.parent_path()), 0700u);
    EXPECT_EQ(std::filesystem::file_size(keyPath), 32u);
    const std::string key = readFile(keyPath);
    ASSERT_TRUE(box.protect("y"));
    EXPECT_EQ(readFile(keyPath), key);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(keyPath.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SecretBoxTest, ValueWithoutPrefixIsTheSecretItself) {
    for (const std::string stored :
         {"", "plain", "lumetta-secretbox-v1", "x lumetta-secretbox-v1:"}) {
        EXPECT_EQ(box.reveal(stored), stored);
    }
}

TEST_F(SecretBoxTest, DamagedOrForeignValuesDoNotOpen) {
    const std::string sealed = *box.protect("secret");
    std::string flipped = sealed;
    flipped[PROTECTED_PREFIX.size() + 40] ^= 0x01;
    const std::string foreign =
        *SecretBox((folder.path() / "other.key").string()).protect("secret");
    const std::vector<std::pair<const char*, std::string>> cases{
        {"one bit changed", flipped},
        {"cut short", sealed.substr(0, sealed.size() - 4)},
        {"shorter than nonce and tag", std::string(PROTECTED_PREFIX) + "AAAA"},
        {"not base64", std::string(PROTECTED_PREFIX) + "!!!!"},
        {"trailing junk", sealed + "?"},
        {"another key", foreign},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(box.reveal(stored), std::nullopt);
    }
}

// A key file that is not a private regular file of the right size is used
// for nothing and left as it is.
TEST_F(SecretBoxTest, UnusableKeyFilesAreRefusedAndKept) {
    ASSERT_TRUE(box.protect("x"));
    const std::string goodKey = readFile(keyPath);
    const std::string sealed = *box.protect("secret");

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases{
        {"symbolic link to the real key",
         [&](const std::filesystem::path& p) { std::filesystem::create_symlink(keyPath, p); }},
        {"readable by others",
         [&](const std::filesystem::path& p) {
             writeFile(p, goodKey);
             std::filesystem::permissions(p, std::filesystem::perms(0644));
         }},
        {"too short",
         [&](const std::filesystem::path& p) {
             writeFile(p, goodKey.substr(0, 31));
             std::filesystem::permissions(p, std::filesystem::perms(0600));
         }},
        {"a folder", [&](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / ("bad" + std::to_string(n++) + ".key");
        c.make(path);
        const std::string before = std::filesystem::is_regular_file(path) ? readFile(path) : "";
        const mode_t mode = modeOf(path);
        const SecretBox bad(path.string());
        EXPECT_EQ(bad.reveal(sealed), std::nullopt);
        EXPECT_EQ(bad.protect("x"), std::nullopt);
        EXPECT_EQ(modeOf(path), mode);
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(readFile(path), before);
        }
    }
    EXPECT_EQ(readFile(keyPath), goodKey);
}

TEST_F(SecretBoxTest, CurrentUserKeyLivesInTheDataFolder) {
    ScopedEnv data("XDG_DATA_HOME", folder.str() + "/xdg-data");
    EXPECT_EQ(SecretBox::forCurrentUser().keyFilePath(),
              folder.str() + "/xdg-data/Lumetta/secret.key");
}

} // namespace
} // namespace lumetta

#include "job/options_store.h"
#include "job/profile_ini.h"
#include "job/profile_memory.h"
#include "job/settings_store.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace lumetta {
namespace {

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

std::vector<std::string> valueNames(const ProfileSections& contents, std::string_view section) {
    std::vector<std::string> names;
    for (const auto& s : contents.sections()) {
        if (s.name == section) {
            for (const auto& value : s.values) {
                names.push_back(value.first);
            }
        }
    }
    return names;
}

// Every field, listed here independently of the store's tables.
void expectSameDownloadOptions(const DownloadOptions& a, const DownloadOptions& b) {
    EXPECT_EQ(a.ENABLE_LIMIT, b.ENABLE_LIMIT);
    EXPECT_EQ(a.PROXY_ENABLE, b.PROXY_ENABLE);
    EXPECT_EQ(a.DOWN_MODE, b.DOWN_MODE);
    EXPECT_EQ(a.DOWN_LAY, b.DOWN_LAY);
    EXPECT_EQ(a.ENABLE_EDIT, b.ENABLE_EDIT);
    EXPECT_EQ(a.MAX_TOTLE_SIZE, b.MAX_TOTLE_SIZE);
    EXPECT_EQ(a.MAX_FILE_SIZE, b.MAX_FILE_SIZE);
    EXPECT_EQ(a.MAX_FILE_NUM, b.MAX_FILE_NUM);
    EXPECT_EQ(a.MODIFY_DEF, b.MODIFY_DEF);
    EXPECT_EQ(a.CLEAR_SCRIPT, b.CLEAR_SCRIPT);
    EXPECT_EQ(a.CLEAR_NOSCRIPT, b.CLEAR_NOSCRIPT);
    EXPECT_EQ(a.CLEAR_LOAD, b.CLEAR_LOAD);
    EXPECT_EQ(a.CLEAR_UNLOAD, b.CLEAR_UNLOAD);
    EXPECT_EQ(a.CLEAR_MOUSE_CLICK, b.CLEAR_MOUSE_CLICK);
    EXPECT_EQ(a.CLEAR_MOUSE_LEAVE, b.CLEAR_MOUSE_LEAVE);
    EXPECT_EQ(a.CLEAR_MOUSE_ENTER, b.CLEAR_MOUSE_ENTER);
    EXPECT_EQ(a.CLEAR_MOUSE_OVER, b.CLEAR_MOUSE_OVER);
    EXPECT_EQ(a.CLEAR_MOUSE_OUT, b.CLEAR_MOUSE_OUT);
    EXPECT_EQ(a.CLEAR_MOUSE_DOWN, b.CLEAR_MOUSE_DOWN);
    EXPECT_EQ(a.DOWN_TYPES, b.DOWN_TYPES);
    EXPECT_EQ(a.PROXY_NAME, b.PROXY_NAME);
    EXPECT_EQ(a.USER_NAME, b.USER_NAME);
    EXPECT_EQ(a.USER_PASSWORD, b.USER_PASSWORD);
    EXPECT_EQ(a.URL_PHRASE, b.URL_PHRASE);
}

void expectSameSystemOptions(const SystemOptions& a, const SystemOptions& b) {
    EXPECT_EQ(a.THREAD_NUM, b.THREAD_NUM);
    EXPECT_EQ(a.CONNECT_WAIT_TIME, b.CONNECT_WAIT_TIME);
    EXPECT_EQ(a.CONNECT_TRY, b.CONNECT_TRY);
    EXPECT_EQ(a.RECORD_NUM, b.RECORD_NUM);
    EXPECT_EQ(a.APP_WORK_MODE, b.APP_WORK_MODE);
    EXPECT_EQ(a.DOWN_MODE, b.DOWN_MODE);
    EXPECT_EQ(a.MACHINE_SHUTDOWN, b.MACHINE_SHUTDOWN);
    EXPECT_EQ(a.USE_WARZARD, b.USE_WARZARD);
    EXPECT_EQ(a.ASK_BEFORE_CLOSE, b.ASK_BEFORE_CLOSE);
    EXPECT_EQ(a.FULL_TEXT_SEARCH, b.FULL_TEXT_SEARCH);
}

std::array<int32_t*, 10> clearFlags(DownloadOptions& o) {
    return {&o.CLEAR_SCRIPT,      &o.CLEAR_NOSCRIPT,    &o.CLEAR_LOAD,        &o.CLEAR_UNLOAD,
            &o.CLEAR_MOUSE_CLICK, &o.CLEAR_MOUSE_ENTER, &o.CLEAR_MOUSE_LEAVE, &o.CLEAR_MOUSE_OUT,
            &o.CLEAR_MOUSE_DOWN,  &o.CLEAR_MOUSE_OVER};
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store.markUnloaded(); }
    void TearDown() override { store.markUnloaded(); }

    // Loads both records from `source` into the store, as start-up does.
    void load(const Profile& source) { loadSettings(source, secrets); }

    OptionsStore& store = OptionsStore::instance();
    TestTempFolder folder;
    SecretBox secrets{(folder.path() / "data" / "secret.key").string()};
    MemoryProfile profile;
};

TEST_F(SettingsStoreTest, EmptyProfileLoadsTheDefaults) {
    load(profile);
    ASSERT_NE(store.downloadOptions(), nullptr);
    ASSERT_NE(store.systemOptions(), nullptr);
    expectSameDownloadOptions(*store.downloadOptions(), DownloadOptions{});
    expectSameSystemOptions(*store.systemOptions(), SystemOptions{});
}

TEST_F(SettingsStoreTest, ValuesAreNamedAndOrderedAsStored) {
    load(profile);
    ASSERT_TRUE(saveSettings(profile, secrets));
    const std::vector<std::string> download{
        "ENABLE_LIMIT",      "DOWN_MODE",         "DOWN_LAY",          "ENABLE_EDIT",
        "MAX_TOTLE_SIZE",    "MAX_FILE_SIZE",     "MAX_FILE_NUM",      "PROXY_ENABLE",
        "PROXY_NAME",        "USER_NAME",         "USER_PASSWORD",     "MODIFY_DEF",
        "CLEAR_SCRIPT",      "CLEAR_NOSCRIPT",    "CLEAR_LOAD",        "CLEAR_UNLOAD",
        "CLEAR_MOUSE_CLICK", "CLEAR_MOUSE_ENTER", "CLEAR_MOUSE_LEAVE", "CLEAR_MOUSE_OUT",
        "CLEAR_MOUSE_DOWN",  "CLEAR_MOUSE_OVER",  "DOWN_TYPES"};
    const std::vector<std::string> system{
        "DOWN_MODE",     "THREAD_NUM",       "RECORD_NUM",  "CONNECT_TRY",      "CONNECT_WAIT_TIME",
        "APP_WORK_MODE", "MACHINE_SHUTDOWN", "USE_WARZARD", "ASK_BEFORE_CLOSE", "FULL_TEXT_SEARCH"};
    EXPECT_EQ(valueNames(profile.contents(), "PRIVATECONFIG"), download);
    EXPECT_EQ(valueNames(profile.contents(), "SYSCONFIG"), system);
    EXPECT_EQ(profile.readText("PRIVATECONFIG", "MAX_TOTLE_SIZE"), "1000");
    EXPECT_EQ(profile.readText("PRIVATECONFIG", "DOWN_TYPES"), "01000000"
                                                               "01000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000"
                                                               "00000000");
    EXPECT_EQ(profile.readText("SYSCONFIG", "DOWN_MODE"), "3");
    EXPECT_EQ(profile.flushCount(), 1);
}

// Every field survives a save to the settings file and a load from it, as it
// stood in memory (nothing clamped), except URL_PHRASE, which is never kept.
TEST_F(SettingsStoreTest, EveryFieldRoundTripsThroughTheSettingsFile) {
    DownloadOptions d;
    d.ENABLE_LIMIT = 1;
    d.PROXY_ENABLE = 1;
    d.DOWN_MODE = 4;
    d.DOWN_LAY = 6;
    d.ENABLE_EDIT = 1;
    d.MAX_TOTLE_SIZE = std::numeric_limits<int32_t>::max();
    d.MAX_FILE_SIZE = -1;
    d.MAX_FILE_NUM = std::numeric_limits<int32_t>::min();
    d.MODIFY_DEF = 0;
    int32_t flag = 0;
    for (int32_t* field : clearFlags(d)) {
        *field = flag++ % 3; // 0, 1, 2, ...: each flag distinguishable from its neighbours
    }
    d.DOWN_TYPES = {1, 0, 1, 1, 0, 1, 0, 0, 0x0A0D1A00, -2};
    d.PROXY_NAME = "proxy.example:3128";
    d.USER_NAME = "name=with;odd #bytes\n\xff";
    d.USER_PASSWORD = "pass word=;#\r\n\x01\xfe";
    d.URL_PHRASE = "not kept";
    SystemOptions s;
    s.THREAD_NUM = 99;
    s.CONNECT_WAIT_TIME = -3;
    s.CONNECT_TRY = 0;
    s.RECORD_NUM = 7;
    s.APP_WORK_MODE = 0;
    s.DOWN_MODE = 2;
    s.MACHINE_SHUTDOWN = 1;
    s.USE_WARZARD = 0;
    s.ASK_BEFORE_CLOSE = 1;
    s.FULL_TEXT_SEARCH = 0;
    store.setDownloadOptions(d);
    store.setSystemOptions(s);

    const std::string path = (folder.path() / "config" / "LUMETTA" / "Lumetta.conf").string();
    IniProfile file(path);
    ASSERT_TRUE(saveSettings(file, secrets));
    EXPECT_EQ(readFile(path).find("pass word"), std::string::npos);

    store.markUnloaded();
    load(IniProfile(path));
    d.URL_PHRASE.clear();
    expectSameDownloadOptions(*store.downloadOptions(), d);
    expectSameSystemOptions(*store.systemOptions(), s);
}

struct ModifyDefCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stored;
    std::array<int32_t, 10> expected; // CLEAR_ flags in stored order
};

TEST_F(SettingsStoreTest, ModifyDefDecidesWhetherClearFlagsAreRead) {
    const std::array<int32_t, 10> allOn{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<ModifyDefCase> cases{
        {"modify 1 overrides a stored 0", {{"MODIFY_DEF", "1"}, {"CLEAR_SCRIPT", "0"}}, allOn},
        {"modify missing counts as 1", {{"CLEAR_SCRIPT", "0"}, {"CLEAR_LOAD", "0"}}, allOn},
        {"modify 2 counts as 1", {{"MODIFY_DEF", "2"}, {"CLEAR_MOUSE_OVER", "0"}}, allOn},
        {"modify 0 without flags gives 1s", {{"MODIFY_DEF", "0"}}, allOn},
        {"modify 0 reads each flag",
         {{"MODIFY_DEF", "0"},
          {"CLEAR_SCRIPT", "0"},
          {"CLEAR_MOUSE_OVER", "0"},
          {"CLEAR_UNLOAD", "5"}},
         {0, 1, 1, 5, 1, 1, 1, 1, 1, 0}},
    };
    for (const ModifyDefCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfile source;
        for (const auto& [name, value] : c.stored) {
            source.writeText("PRIVATECONFIG", name, value);
        }
        DownloadOptions loaded = readDownloadOptions(source, secrets);
        std::array<int32_t, 10> flags{};
        auto fields = clearFlags(loaded);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            flags[i] = *fields[i];
        }
        EXPECT_EQ(flags, c.expected);
    }
}

TEST_F(SettingsStoreTest, ClearFlagForcedByModifyDefIsWrittenBack) {
    profile.writeText("PRIVATECONFIG", "MODIFY_DEF", "1");
    profile.writeText("PRIVATECONFIG", "CLEAR_SCRIPT", "0");
    load(profile);
    EXPECT_EQ(store.downloadOptions()->CLEAR_SCRIPT, 1);
    ASSERT_TRUE(saveSettings(profile, secrets));
    EXPECT_EQ(profile.readText("PRIVATECONFIG", "CLEAR_SCRIPT"), "1");
}

struct DownTypesCase {
    const char* name;
    std::optional<std::string> stored; // hexadecimal text; none: missing
    std::array<int32_t, 10> expected;
};

TEST_F(SettingsStoreTest, DownTypesFromStoredBytes) {
    const std::string forty = "0100000002000000030000000400000005000000"
                              "0600000007000000080000000900000010000000";
    const std::vector<DownTypesCase> cases{
        {"missing", std::nullopt, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"8 bytes {1, 0}", "0100000000000000", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"5 bytes fill leading bytes", "0100000002", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"40 bytes", forty, {1, 2, 3, 4, 5, 6, 7, 8, 9, 16}},
        {"44 bytes: the first 40 count", forty + "ffffffff", {1, 2, 3, 4, 5, 6, 7, 8, 9, 16}},
        {"little-endian", "00000001ffffffff", {0x01000000, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"present but empty", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"upper-case digits", "0A000000", {10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"not hexadecimal counts as missing", "01zz", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"odd length counts as missing", "010", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const DownTypesCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfile source;
        if (c.stored) {
            source.writeText("PRIVATECONFIG", "DOWN_TYPES", *c.stored);
        }
        EXPECT_EQ(readDownloadOptions(source, secrets).DOWN_TYPES, c.expected);
    }
}

TEST_F(SettingsStoreTest, SystemValuesAreReadByName) {
    const std::vector<std::pair<const char*, int32_t>> stored{
        {"DOWN_MODE", 1},        {"THREAD_NUM", 4},        {"RECORD_NUM", 50},
        {"CONNECT_TRY", 0},      {"CONNECT_WAIT_TIME", 6}, {"APP_WORK_MODE", 0},
        {"MACHINE_SHUTDOWN", 1}, {"USE_WARZARD", 0},       {"ASK_BEFORE_CLOSE", 1},
        {"FULL_TEXT_SEARCH", 0}};
    for (const auto& [name, value] : stored) {
        profile.writeProfileInt("SYSCONFIG", name, value);
    }
    load(profile);
    const SystemOptions& s = *store.systemOptions();
    SystemOptions expected;
    expected.DOWN_MODE = 1;
    expected.THREAD_NUM = 4;
    expected.RECORD_NUM = 50;
    expected.CONNECT_TRY = 0;
    expected.CONNECT_WAIT_TIME = 6;
    expected.APP_WORK_MODE = 0;
    expected.MACHINE_SHUTDOWN = 1;
    expected.USE_WARZARD = 0;
    expected.ASK_BEFORE_CLOSE = 1;
    expected.FULL_TEXT_SEARCH = 0;
    expectSameSystemOptions(s, expected);
    EXPECT_EQ(workerThreadCount(s), 20);
}

TEST_F(SettingsStoreTest, SecondDownloadLoadKeepsEditsButSystemLoadRereads) {
    load(profile);
    store.downloadOptions()->MAX_FILE_NUM = 42;
    store.systemOptions()->RECORD_NUM = 42;
    MemoryProfile changed;
    changed.writeText("PRIVATECONFIG", "MAX_FILE_NUM", "7");
    changed.writeText("SYSCONFIG", "RECORD_NUM", "7");
    load(changed);
    EXPECT_EQ(store.downloadOptions()->MAX_FILE_NUM, 42);
    EXPECT_EQ(store.systemOptions()->RECORD_NUM, 7);
}

TEST_F(SettingsStoreTest, RecordsNotLoadedAreNotWritten) {
    EXPECT_FALSE(saveSettings(profile, secrets));
    EXPECT_TRUE(profile.contents().sections().empty());
}

TEST_F(SettingsStoreTest, PlainStoredPasswordIsReadThenStoredProtected) {
    profile.writeText("PRIVATECONFIG", "USER_PASSWORD", "plain secret");
    load(profile);
    EXPECT_EQ(store.downloadOptions()->USER_PASSWORD, "plain secret");

    ASSERT_TRUE(saveSettings(profile, secrets));
    const std::string stored = *profile.readText("PRIVATECONFIG", "USER_PASSWORD");
    EXPECT_TRUE(stored.starts_with(PROTECTED_PREFIX));
    EXPECT_EQ(stored.find("plain"), std::string::npos);

    store.markUnloaded();
    load(profile);
    EXPECT_EQ(store.downloadOptions()->USER_PASSWORD, "plain secret");
}

TEST_F(SettingsStoreTest, EmptyPasswordNeedsNoKey) {
    load(profile);
    ASSERT_TRUE(saveSettings(profile, secrets));
    EXPECT_EQ(profile.readText("PRIVATECONFIG", "USER_PASSWORD"), "");
    EXPECT_FALSE(std::filesystem::exists(secrets.keyFilePath()));
}

TEST_F(SettingsStoreTest, PasswordThatCannotBeOpenedLoadsEmptyAndTheRestStill) {
    const std::string sealed = *secrets.protect("secret");
    const SecretBox otherKey((folder.path() / "other.key").string());
    const std::string foreign = *otherKey.protect("secret");
    const std::vector<std::pair<const char*, std::string>> cases{
        {"another key", foreign},
        {"cut short", sealed.substr(0, sealed.size() - 4)},
        {"not base64", std::string(PROTECTED_PREFIX) + "***"},
        {"prefix only", std::string(PROTECTED_PREFIX)},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        MemoryProfile source;
        source.writeText("PRIVATECONFIG", "USER_PASSWORD", stored);
        source.writeText("PRIVATECONFIG", "USER_NAME", "someone");
        const DownloadOptions loaded = readDownloadOptions(source, secrets);
        EXPECT_EQ(loaded.USER_PASSWORD, "");
        EXPECT_EQ(loaded.USER_NAME, "someone");
    }
    // The key file gone: the value cannot be opened either.
    std::filesystem::remove(secrets.keyFilePath());
    MemoryProfile source;
    source.writeText("PRIVATECONFIG", "USER_PASSWORD", sealed);
    EXPECT_EQ(readDownloadOptions(source, secrets).USER_PASSWORD, "");
}

// A password that cannot be protected is never stored in the clear: the
// value stored before stays as it is, whatever it was.
TEST_F(SettingsStoreTest, PasswordThatCannotBeProtectedLeavesTheStoredValue) {
    writeFile(folder.path() / "blocker", "a file where the key folder belongs");
    const SecretBox noKey((folder.path() / "blocker" / "secret.key").string());
    const std::string sealed = *secrets.protect("old secret");
    for (const std::string& before : {std::string("plain secret"), sealed, std::string()}) {
        SCOPED_TRACE(before);
        store.markUnloaded();
        MemoryProfile source;
        source.writeText("PRIVATECONFIG", "USER_PASSWORD", before);
        source.writeText("PRIVATECONFIG", "MAX_FILE_NUM", "9");
        loadSettings(source, noKey);
        store.downloadOptions()->USER_PASSWORD = "new secret";
        store.downloadOptions()->MAX_FILE_NUM = 10;

        EXPECT_FALSE(saveSettings(source, noKey));
        EXPECT_EQ(source.readText("PRIVATECONFIG", "USER_PASSWORD"), before);
        EXPECT_EQ(source.readText("PRIVATECONFIG", "MAX_FILE_NUM"), "10");
    }
}

// A protected password whose key file cannot be used (its mode changed by a
// restore) loads empty and is reported, but the next save keeps the stored
// value: once the key file is usable again the password is back.
TEST_F(SettingsStoreTest, PasswordThatCannotBeOpenedIsKeptAtSave) {
    const std::string path = (folder.path() / "Lumetta.conf").string();
    {
        IniProfile file(path);
        DownloadOptions d;
        d.USER_PASSWORD = "secret";
        store.setDownloadOptions(d);
        store.setSystemOptions(SystemOptions{});
        ASSERT_TRUE(saveSettings(file, secrets));
    }
    const std::optional<std::string> sealed =
        IniProfile(path).readText("PRIVATECONFIG", "USER_PASSWORD");
    ASSERT_TRUE(sealed && SecretBox::isProtected(*sealed));

    std::filesystem::permissions(secrets.keyFilePath(), std::filesystem::perms(0644));
    store.markUnloaded();
    {
        IniProfile file(path);
        EXPECT_FALSE(loadSettings(file, secrets));
        EXPECT_TRUE(store.storedPasswordUnreadable());
        EXPECT_EQ(store.downloadOptions()->USER_PASSWORD, "");
        store.downloadOptions()->MAX_FILE_NUM = 33;
        EXPECT_TRUE(saveSettings(file, secrets));
    }
    const IniProfile saved(path);
    EXPECT_EQ(saved.readText("PRIVATECONFIG", "USER_PASSWORD"), sealed);
    EXPECT_EQ(saved.getProfileInt("PRIVATECONFIG", "MAX_FILE_NUM", 0), 33);

    std::filesystem::permissions(secrets.keyFilePath(), std::filesystem::perms(0600));
    store.markUnloaded();
    EXPECT_TRUE(loadSettings(IniProfile(path), secrets));
    EXPECT_FALSE(store.storedPasswordUnreadable());
    EXPECT_EQ(store.downloadOptions()->USER_PASSWORD, "secret");
}

// What a save stores for the password, from what the record holds and what
// is stored.
TEST_F(SettingsStoreTest, PasswordStoredAtSave) {
    const std::string sealed = *secrets.protect("secret");
    const std::string foreign =
        *SecretBox((folder.path() / "other.key").string()).protect("secret");
    struct Case {
        const char* name;
        std::string stored;
        std::string password; // in the record at save
        // The stored text afterwards: "=" unchanged, "" empty, "*" newly
        // protected (opens to `password`).
        const char* after;
    };
    const Case cases[] = {
        {"cleared", sealed, "", ""},
        {"unchanged keeps the stored text", sealed, "secret", "="},
        {"changed", sealed, "other", "*"},
        {"plain becomes protected", "plain", "plain", "*"},
        {"unreadable and empty is kept", foreign, "", "="},
        {"unreadable replaced by a new one", foreign, "new", "*"},
        {"damaged and empty is kept", std::string(PROTECTED_PREFIX) + "***", "", "="},
        {"nothing stored", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfile target;
        target.writeText("PRIVATECONFIG", "USER_PASSWORD", c.stored);
        DownloadOptions d;
        d.USER_PASSWORD = c.password;
        EXPECT_TRUE(writeDownloadOptions(target, secrets, d));
        const std::string after = *target.readText("PRIVATECONFIG", "USER_PASSWORD");
        if (std::string_view(c.after) == "=") {
            EXPECT_EQ(after, c.stored);
        } else if (std::string_view(c.after) == "*") {
            EXPECT_NE(after, c.stored);
            EXPECT_TRUE(SecretBox::isProtected(after));
            EXPECT_EQ(secrets.reveal(after), c.password);
        } else {
            EXPECT_EQ(after, "");
        }
    }
}

// A damaged settings file: the broken lines are skipped, the good ones read.
TEST_F(SettingsStoreTest, MalformedSettingsFileKeepsTheGoodValues) {
    const auto path = folder.path() / "Lumetta.conf";
    using namespace std::string_literals;
    writeFile(path, "garbage before any section\n"
                    "DOWN_LAY=9\n"
                    "[PRIVATECONFIG]\r\n"
                    "no equals sign here\n"
                    "=no name\n"
                    "DOWN_MODE=abc\n"
                    "MAX_FILE_NUM=99999999999\n"
                    "MAX_FILE_SIZE = 12 \n"
                    "ENABLE_LIMIT=1\n"
                    "ENABLE_LIMIT=0\n"
                    "PROXY_NAME=pro\0xy%zz%4\n"
                    "[SYSCONFIG\n"
                    "THREAD_NUM=0\n"
                    "[SYSCONFIG]\n"
                    "; a comment\n"
                    "RECORD_NUM=-5\n"
                    "CONNECT_TRY=\n"
                    "\xff\xfe\x00\x01 binary noise\n"
                    "USE_WARZARD=0"s);
    load(IniProfile(path.string()));
    const DownloadOptions& d = *store.downloadOptions();
    EXPECT_EQ(d.DOWN_LAY, 0);
    EXPECT_EQ(d.DOWN_MODE, 1);
    EXPECT_EQ(d.MAX_FILE_NUM, 500);
    EXPECT_EQ(d.MAX_FILE_SIZE, 12);
    EXPECT_EQ(d.ENABLE_LIMIT, 0);
    EXPECT_EQ(d.PROXY_NAME, std::string("pro\0xy%zz%4", 11));
    const SystemOptions& s = *store.systemOptions();
    EXPECT_EQ(s.THREAD_NUM, 3);
    EXPECT_EQ(s.RECORD_NUM, -5);
    EXPECT_EQ(s.CONNECT_TRY, 2);
    EXPECT_EQ(s.USE_WARZARD, 0);
}

// Saving the settings keeps the sections the store does not own, including
// those another writer stored after the settings were loaded.
TEST_F(SettingsStoreTest, SavingKeepsOtherSections) {
    const std::string path = (folder.path() / "Lumetta.conf").string();
    writeFile(path, "[History\\URLS]\n#0=http://a.example/\nCount=1\n"
                    "[Someone Else]\nkey=value\n"
                    "[SYSCONFIG]\nTHREAD_NUM=1\n");
    IniProfile settings(path);
    load(settings);

    IniProfile dialog(path);
    dialog.writeText("Select Output URL", "#0", "http://b.example/");
    ASSERT_TRUE(dialog.flush());

    store.systemOptions()->THREAD_NUM = 2;
    ASSERT_TRUE(saveSettings(settings, secrets));

    const IniProfile after(path);
    EXPECT_EQ(after.readText("History\\URLS", "#0"), "http://a.example/");
    EXPECT_EQ(after.readText("History\\URLS", "Count"), "1");
    EXPECT_EQ(after.readText("Someone Else", "key"), "value");
    EXPECT_EQ(after.readText("Select Output URL", "#0"), "http://b.example/");
    EXPECT_EQ(after.readText("SYSCONFIG", "THREAD_NUM"), "2");
    EXPECT_EQ(after.readText("PRIVATECONFIG", "DOWN_MODE"), "1");
}

} // namespace
} // namespace lumetta

#include "book/chm_language.h"
#include "book/chm_project_inputs.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using testing::ScopedEnv;

TEST(Language, ContentLanguageTags) {
    struct Case {
        const char* tag;
        int32_t id;
    };
    const Case cases[] = {
        {"ru", 0x419}, {"RU", 0x419}, {"hk", 0xC04}, {"Jp", 0x411},
        {"ru-RU", -1}, {"en", -1},    {"ja", -1},    {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageTagToId(c.tag), c.id) << c.tag;
    }
}

TEST(Language, BookLanguageFallsBackToTheUsersDefault) {
    ChmProjectInputs inputs;
    inputs.defaultLanguageId = 0x40C;
    for (const char* tag : {"", "ru-RU", "en", "de"}) {
        inputs.contentLanguage = tag;
        EXPECT_EQ(BookLanguageId(inputs), 0x40C) << tag;
    }
    inputs.contentLanguage = "RU";
    EXPECT_EQ(BookLanguageId(inputs), 0x419);
}

TEST(Language, LocaleNamesGiveLanguageIds) {
    struct Case {
        const char* locale;
        int32_t id;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", 0x419},   {"en_GB.UTF-8", 0x809}, {"de_AT", 0xC07},
        {"de_XX", 0x407},         {"zh_TW.Big5", 0x404},  {"zh_HK.UTF-8", 0xC04},
        {"zh_CN.GB18030", 0x804}, {"ja_JP.eucJP", 0x411}, {"pt_PT@euro", 0x816},
        {"sr_RS@latin", 0x81A},   {"sr_RS", 0xC1A},       {"C", 0x409},
        {"C.UTF-8", 0x409},       {"POSIX", 0x409},       {"", 0x409},
        {"xx_YY", 0x409},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
    }
}

TEST(Language, UserDefaultComesFromLcAllThenLang) {
    {
        ScopedEnv all("LC_ALL", "ru_RU.UTF-8");
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(UserDefaultLanguageId(), 0x419);
    }
    {
        ScopedEnv all("LC_ALL", "");
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(UserDefaultLanguageId(), 0x407);
    }
    {
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv lang("LANG", std::nullopt);
        EXPECT_EQ(UserDefaultLanguageId(), LANGUAGE_ID_ENGLISH);
    }
}

TEST(Language, CodePageOfEachLanguage) {
    struct Case {
        int32_t id;
        int32_t codePage;
    };
    const Case cases[] = {
        {0x409, 1252}, {0x407, 1252}, {0x419, 1251}, {0x422, 1251}, {0x411, 932},  {0xC04, 950},
        {0x404, 950},  {0x804, 936},  {0x1004, 936}, {0x412, 949},  {0x415, 1250}, {0x405, 1250},
        {0x41A, 1250}, {0x81A, 1250}, {0xC1A, 1251}, {0x41F, 1254}, {0x42C, 1254}, {0x82C, 1251},
        {0x408, 1253}, {0x40D, 1255}, {0x401, 1256}, {0x429, 1256}, {0x425, 1257}, {0x42A, 1258},
        {0x41E, 874},  {0x439, 1252},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCodePageOfLanguage(c.id), c.codePage) << std::hex << c.id;
    }
}

} // namespace
} // namespace lumetta

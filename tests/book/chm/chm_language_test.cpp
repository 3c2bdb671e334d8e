#include "book/chm/chm_language.h"
#include "book/chm/chm_project_inputs.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using testing::ScopedEnv;

// Language tags as pages and servers write them: language, script and
// region in any case, "_" for "-", lists, variants; the region's id when
// the table has one, else the script's, else the language's.
TEST(Language, LanguageTagsGiveLanguageIds) {
    struct Case {
        const char* tag;
        int32_t id;
    };
    const Case cases[] = {
        {"ja", 0x411},
        {"ja-JP", 0x411},
        {"JA_jp", 0x411},
        {"ko", 0x412},
        {"ko-KR", 0x412},
        {"zh-TW", 0x404},
        {"zh-Hant", 0x404},
        {"zh-hant-tw", 0x404},
        {"zh-Hant-HK", 0xC04},
        {"zh-HK", 0xC04},
        {"zh-MO", 0x1404},
        {"zh-CN", 0x804},
        {"zh-Hans", 0x804},
        {"zh", 0x804},
        {"zh-SG", 0x1004},
        {"pl", 0x415},
        {"ru", 0x419},
        {"ru-RU", 0x419},
        {"RU", 0x419},
        {"uk", 0x422},
        {"uk-UA", 0x422},
        {"de", 0x407},
        {"de-AT", 0xC07},
        {"de-DE-1996", 0x407},
        {"fr", 0x40C},
        {"fr-CA", 0xC0C},
        {"fr-xx", 0x40C},
        {"pt-BR", 0x416},
        {"pt", 0x816},
        {"pt-PT", 0x816},
        {"es", 0xC0A},
        {"es-MX", 0x80A},
        {"es-419", 0xC0A},
        {"el", 0x408},
        {"tr", 0x41F},
        {"he", 0x40D},
        {"iw", 0x40D},
        {"ar", 0x401},
        {"ar-EG", 0xC01},
        {"th", 0x41E},
        {"vi", 0x42A},
        {"cs", 0x405},
        {"hu", 0x40E},
        {"en", 0x409},
        {"en-GB", 0x809},
        {"sr", 0xC1A},
        {"sr-Latn", 0x81A},
        {"sr-Latn-RS", 0x81A},
        {"sr-Cyrl-RS", 0xC1A},
        {"uz-Cyrl", 0x843},
        {"fil-PH", 0x464},
        {"ja, en", 0x411},
        {" en-US ,ja", 0x409},
        {"de;q=1", 0x407},
        {"hk", 0xC04},
        {"Jp", 0x411},
        {"", -1},
        {"x-klingon", -1},
        {"tlh", -1},
        {"e", -1},
        {"english", -1},
        {"*", -1},
        {"j1", -1},
        {", ja", -1},
        {"-ja", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageTagToId(c.tag), c.id) << c.tag;
    }
}

// Each tag of the table is found again by the lookup, so no entry is
// hidden behind another of the same name or written in a form the parser
// does not read.
TEST(Language, EveryTableTagReadsBackAsItsId) {
    for (const LanguageTag& entry : LanguageTags()) {
        EXPECT_EQ(LanguageTagToId(entry.tag), entry.languageId) << entry.tag;
    }
}

// The Content-Language wins when it names a language, then the language
// the root page declares, then the user's default.
TEST(Language, BookLanguageTakesHeaderThenPageThenDefault) {
    struct Case {
        const char* header;
        const char* page;
        int32_t id;
    };
    const Case cases[] = {
        {"ru", "ja", 0x419}, {"ja-JP", "", 0x411},  {"", "ja", 0x411}, {"tlh", "ko", 0x412},
        {"", "", 0x40C},     {"", "x-none", 0x40C}, {"RU", "", 0x419}, {"en", "ja", 0x409},
    };
    for (const Case& c : cases) {
        ChmProjectInputs inputs;
        inputs.contentLanguage = c.header;
        inputs.defaultLanguageId = 0x40C;
        EXPECT_EQ(BookLanguageId(inputs, c.page), c.id) << c.header << " / " << c.page;
    }
}

TEST(Language, LocaleNamesGiveLanguageIds) {
    struct Case {
        const char* locale;
        int32_t id;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", 0x419},   {"en_GB.UTF-8", 0x809},    {"de_AT", 0xC07},
        {"de_XX", 0x407},         {"zh_TW.Big5", 0x404},     {"zh_HK.UTF-8", 0xC04},
        {"zh_CN.GB18030", 0x804}, {"ja_JP.eucJP", 0x411},    {"pt_PT@euro", 0x816},
        {"sr_RS@latin", 0x81A},   {"sr_RS", 0xC1A},          {"C", 0x409},
        {"C.UTF-8", 0x409},       {"POSIX", 0x409},          {"", 0x409},
        {"xx_YY", 0x409},         {"uz_UZ@cyrillic", 0x843}, {"pt_BR.UTF-8", 0x416},
        {"ko_KR.EUC-KR", 0x412},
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
        {0x41E, 874},  {0x439, 1252}, {0x428, 1251}, {0x442, 1250}, {0x480, 1256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCodePageOfLanguage(c.id), c.codePage) << std::hex << c.id;
    }
}

} // namespace
} // namespace lumetta

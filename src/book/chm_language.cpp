#include "book/chm_language.h"

#include "html/text_utils.h"

#include <cstdlib>
#include <string>

namespace lumetta {
namespace {

struct LocaleLanguage {
    std::string_view locale; // "ll" or "ll_CC", lower-case language, upper-case territory
    int32_t languageId;
};

// Territory entries first, then the language alone (its default sublanguage).
constexpr LocaleLanguage LOCALE_LANGUAGES[] = {
    {"ar_AE", 0x3801}, {"ar_EG", 0xC01},  {"de_AT", 0xC07},  {"de_CH", 0x807},  {"de_LU", 0x1007},
    {"en_AU", 0xC09},  {"en_CA", 0x1009}, {"en_GB", 0x809},  {"en_IE", 0x1809}, {"en_IN", 0x4009},
    {"en_NZ", 0x1409}, {"en_ZA", 0x1C09}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A}, {"es_CO", 0x240A},
    {"es_MX", 0x80A},  {"es_US", 0x540A}, {"fr_BE", 0x80C},  {"fr_CA", 0xC0C},  {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"it_CH", 0x810},  {"nl_BE", 0x813},  {"pt_BR", 0x416},  {"pt_PT", 0x816},
    {"sv_FI", 0x81D},  {"zh_CN", 0x804},  {"zh_HK", 0xC04},  {"zh_MO", 0x1404}, {"zh_SG", 0x1004},
    {"zh_TW", 0x404},

    {"af", 0x436},     {"ar", 0x401},     {"az", 0x42C},     {"be", 0x423},     {"bg", 0x402},
    {"bn", 0x445},     {"bs", 0x141A},    {"ca", 0x403},     {"cs", 0x405},     {"cy", 0x452},
    {"da", 0x406},     {"de", 0x407},     {"el", 0x408},     {"en", 0x409},     {"es", 0xC0A},
    {"et", 0x425},     {"eu", 0x42D},     {"fa", 0x429},     {"fi", 0x40B},     {"fo", 0x438},
    {"fr", 0x40C},     {"ga", 0x83C},     {"gl", 0x456},     {"gu", 0x447},     {"he", 0x40D},
    {"hi", 0x439},     {"hr", 0x41A},     {"hu", 0x40E},     {"hy", 0x42B},     {"id", 0x421},
    {"is", 0x40F},     {"it", 0x410},     {"ja", 0x411},     {"ka", 0x437},     {"kk", 0x43F},
    {"kn", 0x44B},     {"ko", 0x412},     {"ky", 0x440},     {"lt", 0x427},     {"lv", 0x426},
    {"mk", 0x42F},     {"ml", 0x44C},     {"mn", 0x450},     {"mr", 0x44E},     {"ms", 0x43E},
    {"nb", 0x414},     {"nl", 0x413},     {"nn", 0x814},     {"no", 0x414},     {"pa", 0x446},
    {"pl", 0x415},     {"pt", 0x416},     {"ro", 0x418},     {"ru", 0x419},     {"sk", 0x41B},
    {"sl", 0x424},     {"sq", 0x41C},     {"sr", 0xC1A},     {"sv", 0x41D},     {"sw", 0x441},
    {"ta", 0x449},     {"te", 0x44A},     {"th", 0x41E},     {"tr", 0x41F},     {"tt", 0x444},
    {"uk", 0x422},     {"ur", 0x420},     {"uz", 0x443},     {"vi", 0x42A},     {"zh", 0x804},
};

// Serbian in Latin script ("sr_RS@latin").
constexpr int32_t SERBIAN_LATIN = 0x81A;

int32_t lookupLocale(std::string_view key) {
    for (const LocaleLanguage& entry : LOCALE_LANGUAGES) {
        if (entry.locale == key) {
            return entry.languageId;
        }
    }
    return -1;
}

struct CodePageOfLanguage {
    int32_t languageId; // a whole id, or a primary language (the low ten bits)
    int32_t codePage;
};

// Whole ids whose code page differs from that of their primary language.
constexpr CodePageOfLanguage WHOLE_ID_CODE_PAGES[] = {
    {0x404, 950},  {0xC04, 950},   {0x1404, 950}, // Chinese: Taiwan, Hong Kong, Macao
    {0x81A, 1250}, {0x141A, 1250},                // Serbian, Bosnian in Latin script
    {0x82C, 1251}, {0x843, 1251},                 // Azeri, Uzbek in Cyrillic script
    {0xC1A, 1251}, {0x201A, 1251},                // Serbian, Bosnian in Cyrillic script
};

constexpr CodePageOfLanguage PRIMARY_CODE_PAGES[] = {
    {0x01, 1256}, {0x02, 1251}, {0x04, 936},  {0x05, 1250}, {0x08, 1253}, {0x0D, 1255},
    {0x0E, 1250}, {0x11, 932},  {0x12, 949},  {0x15, 1250}, {0x18, 1250}, {0x19, 1251},
    {0x1A, 1250}, {0x1B, 1250}, {0x1C, 1250}, {0x1E, 874},  {0x1F, 1254}, {0x20, 1256},
    {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257}, {0x27, 1257},
    {0x29, 1256}, {0x2A, 1258}, {0x2C, 1254}, {0x2F, 1251}, {0x3F, 1251}, {0x40, 1251},
    {0x43, 1254}, {0x44, 1251}, {0x50, 1251},
};

constexpr int32_t WESTERN_CODE_PAGE = 1252;

} // namespace

int32_t LanguageTagToId(std::string_view tag) {
    for (const LanguageTag& entry : LANGUAGE_TAGS) {
        if (equalsNoCase(entry.tag, tag)) {
            return entry.languageId;
        }
    }
    return -1;
}

int32_t LanguageIdOfLocale(std::string_view locale) {
    std::string_view modifier;
    if (std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    const std::string language = asciiLowered(locale.substr(0, underscore));
    if (language == "sr" && modifier == "latin") {
        return SERBIAN_LATIN;
    }
    if (underscore != std::string_view::npos) {
        std::string territory(locale.substr(underscore + 1));
        for (char& c : territory) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        if (int32_t id = lookupLocale(language + "_" + territory); id != -1) {
            return id;
        }
    }
    const int32_t id = lookupLocale(language);
    return id != -1 ? id : LANGUAGE_ID_ENGLISH;
}

int32_t UserDefaultLanguageId() {
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LanguageIdOfLocale(value);
        }
    }
    return LANGUAGE_ID_ENGLISH;
}

int32_t AnsiCodePageOfLanguage(int32_t languageId) {
    for (const CodePageOfLanguage& entry : WHOLE_ID_CODE_PAGES) {
        if (entry.languageId == languageId) {
            return entry.codePage;
        }
    }
    const int32_t primary = languageId & 0x3FF;
    for (const CodePageOfLanguage& entry : PRIMARY_CODE_PAGES) {
        if (entry.languageId == primary) {
            return entry.codePage;
        }
    }
    return WESTERN_CODE_PAGE;
}

} // namespace lumetta

/*
 * Turns language tags and POSIX locale names into numeric language ids through one table, and
 * language ids into 8-bit code pages through two more. A locale name takes the same road as a tag:
 * it is rebuilt as language, script and region joined by "-" and handed to the tag reader. A tag
 * is looked up from its most specific form to its least, a code page first by the whole id, then
 * by its low ten bits. The tables are constants; only the user's default depends on the
 * environment.
 */
#include "book/chm/chm_language.h"

#include "html/text_utils.h"

#include <cstdlib>
#include <string>

namespace lumetta {
namespace {

// Language ids by tag, in groups: languages alone, each standing for its
// default sublanguage; language and script; language and region; last the
// withdrawn codes "in" and "iw" that pages still use, and the values "hk"
// (Hong Kong Chinese) and "jp" (Japanese) that were read as
// Content-Language before tags were. Languages written in more than one
// script (Serbian, Bosnian, Azeri, Uzbek, Inuktitut) have script entries
// and no region entries, so that "sr-Latn-RS" keeps its Latin script.
constexpr LanguageTag LANGUAGE_TABLE[] = {
    {"af", 0x436},      {"am", 0x45E},      {"ar", 0x401},       {"arn", 0x47A},
    {"as", 0x44D},      {"az", 0x42C},      {"ba", 0x46D},       {"be", 0x423},
    {"bg", 0x402},      {"bn", 0x445},      {"bo", 0x451},       {"br", 0x47E},
    {"bs", 0x141A},     {"ca", 0x403},      {"co", 0x483},       {"cs", 0x405},
    {"cy", 0x452},      {"da", 0x406},      {"de", 0x407},       {"dsb", 0x82E},
    {"dv", 0x465},      {"el", 0x408},      {"en", 0x409},       {"es", 0xC0A},
    {"et", 0x425},      {"eu", 0x42D},      {"fa", 0x429},       {"fi", 0x40B},
    {"fil", 0x464},     {"fo", 0x438},      {"fr", 0x40C},       {"fy", 0x462},
    {"ga", 0x83C},      {"gd", 0x491},      {"gl", 0x456},       {"gsw", 0x484},
    {"gu", 0x447},      {"ha", 0x468},      {"he", 0x40D},       {"hi", 0x439},
    {"hr", 0x41A},      {"hsb", 0x42E},     {"hu", 0x40E},       {"hy", 0x42B},
    {"id", 0x421},      {"ig", 0x470},      {"ii", 0x478},       {"is", 0x40F},
    {"it", 0x410},      {"iu", 0x45D},      {"ja", 0x411},       {"ka", 0x437},
    {"kk", 0x43F},      {"kl", 0x46F},      {"km", 0x453},       {"kn", 0x44B},
    {"ko", 0x412},      {"kok", 0x457},     {"ku", 0x492},       {"ky", 0x440},
    {"lb", 0x46E},      {"lo", 0x454},      {"lt", 0x427},       {"lv", 0x426},
    {"mi", 0x481},      {"mk", 0x42F},      {"ml", 0x44C},       {"mn", 0x450},
    {"moh", 0x47C},     {"mr", 0x44E},      {"ms", 0x43E},       {"mt", 0x43A},
    {"nb", 0x414},      {"ne", 0x461},      {"nl", 0x413},       {"nn", 0x814},
    {"no", 0x414},      {"nso", 0x46C},     {"oc", 0x482},       {"or", 0x448},
    {"pa", 0x446},      {"pl", 0x415},      {"prs", 0x48C},      {"ps", 0x463},
    {"pt", 0x816},      {"quz", 0x46B},     {"rm", 0x417},       {"ro", 0x418},
    {"ru", 0x419},      {"rw", 0x487},      {"sa", 0x44F},       {"sah", 0x485},
    {"se", 0x43B},      {"si", 0x45B},      {"sk", 0x41B},       {"sl", 0x424},
    {"sq", 0x41C},      {"sr", 0xC1A},      {"sv", 0x41D},       {"sw", 0x441},
    {"syr", 0x45A},     {"ta", 0x449},      {"te", 0x44A},       {"tg", 0x428},
    {"th", 0x41E},      {"tk", 0x442},      {"tn", 0x432},       {"tr", 0x41F},
    {"tt", 0x444},      {"ug", 0x480},      {"uk", 0x422},       {"ur", 0x420},
    {"uz", 0x443},      {"vi", 0x42A},      {"wo", 0x488},       {"xh", 0x434},
    {"yo", 0x46A},      {"zh", 0x804},      {"zu", 0x435},

    {"az-Cyrl", 0x82C}, {"az-Latn", 0x42C}, {"bs-Cyrl", 0x201A}, {"bs-Latn", 0x141A},
    {"iu-Cans", 0x45D}, {"iu-Latn", 0x85D}, {"sr-Cyrl", 0xC1A},  {"sr-Latn", 0x81A},
    {"uz-Cyrl", 0x843}, {"uz-Latn", 0x443}, {"zh-Hans", 0x804},  {"zh-Hant", 0x404},

    {"ar-AE", 0x3801},  {"ar-BH", 0x3C01},  {"ar-DZ", 0x1401},   {"ar-EG", 0xC01},
    {"ar-IQ", 0x801},   {"ar-JO", 0x2C01},  {"ar-KW", 0x3401},   {"ar-LB", 0x3001},
    {"ar-LY", 0x1001},  {"ar-MA", 0x1801},  {"ar-OM", 0x2001},   {"ar-QA", 0x4001},
    {"ar-SA", 0x401},   {"ar-SY", 0x2801},  {"ar-TN", 0x1C01},   {"ar-YE", 0x2401},
    {"bn-BD", 0x845},   {"bn-IN", 0x445},   {"de-AT", 0xC07},    {"de-CH", 0x807},
    {"de-DE", 0x407},   {"de-LI", 0x1407},  {"de-LU", 0x1007},   {"en-AU", 0xC09},
    {"en-BZ", 0x2809},  {"en-CA", 0x1009},  {"en-GB", 0x809},    {"en-IE", 0x1809},
    {"en-IN", 0x4009},  {"en-JM", 0x2009},  {"en-MY", 0x4409},   {"en-NZ", 0x1409},
    {"en-PH", 0x3409},  {"en-SG", 0x4809},  {"en-TT", 0x2C09},   {"en-US", 0x409},
    {"en-ZA", 0x1C09},  {"en-ZW", 0x3009},  {"es-AR", 0x2C0A},   {"es-BO", 0x400A},
    {"es-CL", 0x340A},  {"es-CO", 0x240A},  {"es-CR", 0x140A},   {"es-DO", 0x1C0A},
    {"es-EC", 0x300A},  {"es-ES", 0xC0A},   {"es-GT", 0x100A},   {"es-HN", 0x480A},
    {"es-MX", 0x80A},   {"es-NI", 0x4C0A},  {"es-PA", 0x180A},   {"es-PE", 0x280A},
    {"es-PR", 0x500A},  {"es-PY", 0x3C0A},  {"es-SV", 0x440A},   {"es-US", 0x540A},
    {"es-UY", 0x380A},  {"es-VE", 0x200A},  {"fr-BE", 0x80C},    {"fr-CA", 0xC0C},
    {"fr-CH", 0x100C},  {"fr-FR", 0x40C},   {"fr-LU", 0x140C},   {"fr-MC", 0x180C},
    {"hr-BA", 0x101A},  {"hr-HR", 0x41A},   {"it-CH", 0x810},    {"it-IT", 0x410},
    {"ms-BN", 0x83E},   {"ms-MY", 0x43E},   {"nl-BE", 0x813},    {"nl-NL", 0x413},
    {"pt-BR", 0x416},   {"pt-PT", 0x816},   {"ro-MD", 0x818},    {"ro-RO", 0x418},
    {"ru-MD", 0x819},   {"ru-RU", 0x419},   {"sv-FI", 0x81D},    {"sv-SE", 0x41D},
    {"ur-IN", 0x820},   {"ur-PK", 0x420},   {"zh-CN", 0x804},    {"zh-HK", 0xC04},
    {"zh-MO", 0x1404},  {"zh-SG", 0x1004},  {"zh-TW", 0x404},

    {"in", 0x421},      {"iw", 0x40D},      {"hk", 0xC04},       {"jp", 0x411},
};

// Goes through the table from the top and takes the first match, so the groups can stand in one
// array in whatever order. The ids in the table are all positive, which leaves -1 free to mean
// "not found".
int32_t lookupTag(std::string_view key) {
    for (const LanguageTag& entry : LANGUAGE_TABLE) {
        if (equalsNoCase(entry.tag, key)) {
            return entry.languageId;
        }
    }
    return -1;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty text as well, so LanguageTagToId checks the length of a subtag before it asks
// about the characters.
bool allOf(std::string_view text, bool (*test)(char)) {
    for (char c : text) {
        if (!test(c)) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The next subtag of `rest` up to "-" or "_", taken off `rest`.
std::string_view nextSubtag(std::string_view& rest) {
    const std::size_t end = rest.find_first_of("-_");
    const std::string_view subtag = rest.substr(0, end);
    // After the last subtag `rest` becomes empty, and a further call then gives an empty subtag.
    // LanguageTagToId relies on this to ask for a script and a region without checking whether the
    // tag has them.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return subtag;
}

// "@latin" and "@cyrillic" of a locale name as a script subtag.
std::string_view scriptOfModifier(std::string_view modifier) {
    if (equalsNoCase(modifier, "latin")) {
        return "Latn";
    }
    if (equalsNoCase(modifier, "cyrillic")) {
        return "Cyrl";
    }
    return {};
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

// Searched only after WHOLE_ID_CODE_PAGES has failed, so an entry here speaks for the sublanguages
// not listed there: 0x1A gives 1250 to Croatian (0x41A), while Serbian in Cyrillic script (0xC1A),
// which has the same low bits, is caught earlier with 1251.
constexpr CodePageOfLanguage PRIMARY_CODE_PAGES[] = {
    {0x01, 1256}, {0x02, 1251}, {0x04, 936},  {0x05, 1250}, {0x08, 1253}, {0x0D, 1255},
    {0x0E, 1250}, {0x11, 932},  {0x12, 949},  {0x15, 1250}, {0x18, 1250}, {0x19, 1251},
    {0x1A, 1250}, {0x1B, 1250}, {0x1C, 1250}, {0x1E, 874},  {0x1F, 1254}, {0x20, 1256},
    {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257}, {0x27, 1257},
    {0x28, 1251}, {0x29, 1256}, {0x2A, 1258}, {0x2C, 1254}, {0x2F, 1251}, {0x3F, 1251},
    {0x40, 1251}, {0x42, 1250}, {0x43, 1254}, {0x44, 1251}, {0x50, 1251}, {0x6D, 1251},
    {0x80, 1256}, {0x85, 1251}, {0x8C, 1256},
};

constexpr int32_t WESTERN_CODE_PAGE = 1252;

} // namespace

std::span<const LanguageTag> LanguageTags() {
    return LANGUAGE_TABLE;
}

// Reads the subtags from left to right, then tries region, script and language in that order.
// "zh-Hant-HK" is found as "zh-HK" (0xC04) before its script is tried; "sr-Latn-RS" has no entry
// "sr-RS" and so falls to "sr-Latn" (0x81A).
int32_t LanguageTagToId(std::string_view tag) {
    // The cut at "," keeps the first of a list, the cut at ";" drops a weight: "ja;q=0.8, en"
    // leaves "ja".
    tag = trimmed(tag.substr(0, tag.find_first_of(",;")));
    std::string_view rest = tag;
    const std::string_view language = nextSubtag(rest);
    // Turns away an empty value as well as "C" and "POSIX", too short and too long for a language
    // code; LanguageIdOfLocale counts on the -1 for them.
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isLetter)) {
        return -1;
    }
    std::string_view script;
    std::string_view region;
    std::string_view subtag = nextSubtag(rest);
    // Four letters make a script. A second subtag of another form stays in `subtag` and is tested
    // as a region next, which is how "de-AT" gets through without a script.
    if (subtag.size() == 4 && allOf(subtag, isLetter)) {
        script = subtag;
        subtag = nextSubtag(rest);
    }
    // A three-digit region is accepted although the table has none, so "es-419" misses there and
    // ends at "es" (0xC0A). A variant such as "1996" in "de-1996" fits neither form and leaves the
    // region empty.
    if ((subtag.size() == 2 && allOf(subtag, isLetter)) ||
        (subtag.size() == 3 && allOf(subtag, isDigit))) {
        region = subtag;
    }
    const std::string prefix = std::string(language) + "-";
    if (!region.empty()) {
        if (const int32_t id = lookupTag(prefix + std::string(region)); id != -1) {
            return id;
        }
    }
    if (!script.empty()) {
        if (const int32_t id = lookupTag(prefix + std::string(script)); id != -1) {
            return id;
        }
    }
    return lookupTag(language);
}

int32_t LanguageIdOfLocale(std::string_view locale) {
    std::string_view modifier;
    // The modifier stands behind the codeset, so it has to be taken off first: cutting
    // "sr_RS.UTF-8@latin" at the "." would lose it.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    std::string tag(locale.substr(0, underscore));
    // The script goes in before the territory because LanguageTagToId looks for it only right
    // after the language. "sr-RS-Latn" would leave it unread and give the Cyrillic id 0xC1A
    // instead of 0x81A.
    if (const std::string_view script = scriptOfModifier(modifier); !script.empty()) {
        tag += "-" + std::string(script);
    }
    if (underscore != std::string_view::npos) {
        tag += "-" + std::string(locale.substr(underscore + 1));
    }
    const int32_t id = LanguageTagToId(tag);
    return id != -1 ? id : LANGUAGE_ID_ENGLISH;
}

int32_t UserDefaultLanguageId() {
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset and the next one is asked. A set one decides even when
        // its locale has no id: LC_ALL=C gives English although LANG may say "ru_RU.UTF-8".
        if (value != nullptr && *value != '\0') {
            return LanguageIdOfLocale(value);
        }
    }
    return LANGUAGE_ID_ENGLISH;
}

int32_t AnsiCodePageOfLanguage(int32_t languageId) {
    // Has to come before the search by primary language: 0x404 shares the low bits 0x04 with 0x804
    // and would otherwise get 936 instead of 950.
    for (const CodePageOfLanguage& entry : WHOLE_ID_CODE_PAGES) {
        if (entry.languageId == languageId) {
            return entry.codePage;
        }
    }
    // The low ten bits hold the primary language, the bits above them the sublanguage: 0x819 gives
    // 0x19, the same as 0x419, and both get 1251.
    const int32_t primary = languageId & 0x3FF;
    for (const CodePageOfLanguage& entry : PRIMARY_CODE_PAGES) {
        if (entry.languageId == primary) {
            return entry.codePage;
        }
    }
    // Reached by languages in neither table, such as Hindi (0x439, primary 0x39), and also by an
    // id of -1, whose low bits 0x3FF have no entry.
    return WESTERN_CODE_PAGE;
}

} // namespace lumetta

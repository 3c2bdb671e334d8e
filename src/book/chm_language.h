// Language ids of help books and the code pages that go with them.
//
// A book names its language by a numeric language id (0x409 English, 0x419
// Russian, ...). Help viewers read the contents and index files of a book
// in the 8-bit code page of that language, so the language also decides
// into which code page the writers put their text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumetta {

// English (United States): the language of the "C" locale and of every
// locale this table does not know.
inline constexpr int32_t LANGUAGE_ID_ENGLISH = 0x409;

struct LanguageTag {
    std::string_view tag;
    int32_t languageId;
};

// Content-Language values that name a book's language, in lookup order.
inline constexpr std::array<LanguageTag, 3> LANGUAGE_TAGS = {{
    {"ru", 0x419},
    {"hk", 0xC04},
    {"jp", 0x411},
}};

// The language id of a Content-Language value: the LANGUAGE_TAGS entry that
// equals the whole value, ASCII letter case ignored; -1 when none does
// ("ru-RU" and "en" give -1).
int32_t LanguageTagToId(std::string_view tag);

// The language id of a POSIX locale name "language[_TERRITORY][.codeset]
// [@modifier]" ("ru_RU.UTF-8", "de_AT", "sr_RS@latin", "ja"): the id of
// language and territory, else of the language alone; LANGUAGE_ID_ENGLISH
// for "C", "POSIX", an empty name and languages without an id.
int32_t LanguageIdOfLocale(std::string_view locale);

// The user's default language id: of the locale that LC_ALL names, else of
// LANG; LANGUAGE_ID_ENGLISH when neither is set.
int32_t UserDefaultLanguageId();

// The 8-bit code page of a language (1252 for western languages, 1251 for
// Cyrillic ones, 932 Japanese, 936 simplified and 950 traditional Chinese,
// 949 Korean, ...). Languages that have no 8-bit code page of their own get
// 1252.
int32_t AnsiCodePageOfLanguage(int32_t languageId);

} // namespace lumetta

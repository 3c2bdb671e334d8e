// Language ids of help books and the code pages that go with them.
//
// A book names its language by a numeric language id (0x409 English, 0x419
// Russian, ...). Help viewers read the contents and index files of a book
// in the 8-bit code page of that language, so the language also decides
// into which code page the writers put their text.
//
// One table maps language names to ids: the language tags of web pages
// ("ja", "zh-TW", "sr-Latn") and the POSIX locale names of the user
// ("ja_JP.UTF-8", "sr_RS@latin") are both read into a language, a script
// and a region and looked up there.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lumetta {

// English (United States): the language of the "C" locale and of every
// locale the table does not know.
inline constexpr int32_t LANGUAGE_ID_ENGLISH = 0x409;

struct LanguageTag {
    std::string_view tag; // "ll", "ll-CC" or "ll-Scrp"
    int32_t languageId;
};

// Every tag the lookup knows, each once.
std::span<const LanguageTag> LanguageTags();

// The language id of a language tag or of a Content-Language value:
// letter case is ignored and "_" reads as "-"; of a list ("ja, en") the
// first entry counts. The tag is read as language, optional script and
// optional region ("zh-Hant-HK"); later subtags (variants, extensions) are
// ignored. Gives the id of language and region when the table has it, else
// of language and script, else of the language alone; -1 when the value
// is no tag or its language has no id. The old values "hk" (Chinese, Hong
// Kong) and "jp" (Japanese) are known as well.
int32_t LanguageTagToId(std::string_view tag);

// The language id of a POSIX locale name "language[_TERRITORY][.codeset]
// [@modifier]" ("ru_RU.UTF-8", "de_AT", "sr_RS@latin", "ja"): looked up as
// the tag of language, territory and the script a "@latin" or "@cyrillic"
// modifier names; LANGUAGE_ID_ENGLISH for "C", "POSIX", an empty name and
// languages without an id.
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

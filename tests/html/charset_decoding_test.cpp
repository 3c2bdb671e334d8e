/*
 * Checks UTF-8 validation, the repair of broken UTF-8 and the decoding of page bytes into UTF-8
 * against tables of raw bytes and expected text. The first tests pin down what counts as valid and
 * how a named encoding reads its bytes; the page tests add the choice of encoding from a byte
 * order mark, a header charset, a meta tag or a default. The last test takes its verdict from the
 * validator, so a validator that accepts too much would weaken it as well.
 */
#include "html/charset_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumetta {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedSequencesOnly) {
    // The cases are plain C strings, so a NUL byte cannot stand inside one: the text would end
    // there.
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"caf\xE9", false},          // a windows-1252 byte
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong, three bytes
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut off
        {"\x80", false},             // continuation byte alone
        // Long ASCII runs are passed a word at a time: faults after them,
        // inside them and cut off at their end.
        {"0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz", true},
        {"0123456789abcdefghij\xE9klmnopqrstuvwxyz", false},
        {"01234567\x80", false},
        {"0123456789abcdef\xE2\x82", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    }
    // A byte that fits no sequence becomes one U+FFFD (EF BF BD) and reading goes on with the next
    // byte: E9 before g gives one mark and keeps the g, and the two stray 80 bytes after the valid
    // C3 A9 give one each.
    EXPECT_EQ(ValidUtf8("0123456789abcdef\xE9g\xC3\xA9\x80\x80 0123456789abcdef"),
              "0123456789abcdef\xEF\xBF\xBDg\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD 0123456789abcdef");
}

TEST(DecodeToUtf8, EachEncodingReadsItsBytes) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string text;
    };
    // The UTF-16 rows give std::string an explicit length, since a bare literal would end at its
    // first NUL. In the first of them 3D D8 00 DE is the surrogate pair D83D DE00, which is
    // U+1F600.
    const Case cases[] = {
        {"windows-1251", "\xD2\xEE\xEB\xFC\xEA\xEE", "Только"},
        {"windows-1252", "\x80 caf\xE9 \x93q\x94", "€ café “q”"},
        {"windows-1252", "\x81", "\xEF\xBF\xBD"}, // a byte windows-1252 leaves undefined
        {"KOI8-R", "\xF4\xCF\xCC\xD8\xCB\xCF", "Только"},
        {"Shift_JIS", "\x93\xFA\x96\x7B", "日本"},
        {"GBK", "\xD6\xD0\xCE\xC4", "中文"},
        {"UTF-8",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-16LE", std::string("<\0p\0>\0\x1F\x04\x3D\xD8\x00\xDE", 12), "<p>П😀"},
        {"UTF-16BE", std::string("\0<\0p\0>\x04\x1F\xD8\x3D\xDE\x00", 12), "<p>П😀"},
        // A lone surrogate and an odd last byte.
        {"UTF-16LE",
         std::string("\x00\xD8"
                     "a\0"
                     "b",
                     5),
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},
        {"x-user-defined", "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
        {"replacement", "\x1B$)C<p>", "\xEF\xBF\xBD"},
        {"no-such-name", "caf\xC3\xA9\xFF", "caf\xC3\xA9\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.encoding), c.text) << c.encoding << " " << c.bytes;
    }
}

TEST(DecodePageToUtf8, ByteOrderMarkHeaderMetaOrDefault) {
    struct Case {
        const char* name;
        std::string page;
        const char* header;
        std::string text;
    };
    // Where header and meta disagree, the byte D2 tells them apart: it is a capital letter in
    // windows-1251 and a different, small one in KOI8-R. A byte order mark is dropped from the
    // text, while the meta tag stays as written even when it was overruled.
    const Case cases[] = {
        {"declared windows-1251", "<meta charset=windows-1251>\xCF\xF0\xE8", "",
         "<meta charset=windows-1251>При"},
        {"declared latin-1 reads as windows-1252", "<meta charset=iso-8859-1>\x80", "",
         "<meta charset=iso-8859-1>€"},
        {"declared utf-16 on a byte page reads as utf-8", "<meta charset=utf-16>\xC3\xA9", "",
         "<meta charset=utf-16>é"},
        {"header charset", "<p>\xD2\xEE\xEB\xFC\xEA\xEE", "windows-1251", "<p>Только"},
        {"header over meta", "<meta charset=koi8-r>\xD2", "windows-1251", "<meta charset=koi8-r>Т"},
        {"byte order mark over header and meta", "\xEF\xBB\xBF<meta charset=koi8-r>\xC3\xA9",
         "windows-1251", "<meta charset=koi8-r>é"},
        {"UTF-16LE page", std::string("\xFF\xFE<\0p\0>\0\x1F\x04", 10), "", "<p>П"},
        {"UTF-16BE page", std::string("\xFE\xFF\0<\0p\0>\x04\x1F", 10), "", "<p>П"},
        {"undeclared valid utf-8", "caf\xC3\xA9", "", "café"},
        {"undeclared other bytes read as windows-1252", "caf\xE9", "", "café"},
        {"unknown label falls back to the default", "<meta charset=x-nonsense>caf\xE9", "",
         "<meta charset=x-nonsense>café"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodePageToUtf8(c.page, c.header), c.text) << c.name;
    }
}

TEST(DecodePageToUtf8, ArbitraryBytesGiveValidUtf8InEveryEncoding) {
    const char* labels[] = {"",       "utf-8",    "windows-1252",   "shift_jis",  "gb18030",
                            "big5",   "euc-jp",   "iso-2022-jp",    "koi8-r",     "euc-kr",
                            "utf-16", "utf-16be", "x-user-defined", "iso-2022-kr"};
    // The seed is fixed and the state runs on from label to label, so a failure repeats; changing
    // the labels or counts alters the bytes that later labels get.
    uint32_t state = 12345;
    for (const char* label : labels) {
        for (int round = 0; round < 40; ++round) {
            std::string page;
            for (int i = 0; i < 200; ++i) {
                state = state * 1103515245u + 12345u;
                // The top byte is used because the low bits of a generator modulo 2^32 repeat
                // after short periods.
                page += static_cast<char>(state >> 24);
            }
            EXPECT_TRUE(IsValidUtf8(DecodePageToUtf8(page, label))) << label << " round " << round;
        }
    }
}

} // namespace
} // namespace lumetta

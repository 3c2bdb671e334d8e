#include "book/chm/chm_sitemap_text.h"

#include "book/chm/chm_code_page_conversion.h"

#include <algorithm>
#include <optional>

namespace lumetta {
namespace {

constexpr int32_t CODE_PAGE_UTF8 = 65001;

constexpr std::string_view LEFT_QUOTE = "\xE2\x80\x9C";  // U+201C
constexpr std::string_view RIGHT_QUOTE = "\xE2\x80\x9D"; // U+201D

struct AnglePair {
    std::string_view left;
    std::string_view right;
};

// Look-alikes of "<" and ">", best first; the last pair is ASCII.
constexpr AnglePair ANGLE_PAIRS[] = {
    {"\xE2\x80\xB9", "\xE2\x80\xBA"}, // U+2039, U+203A
    {"\xEF\xBC\x9C", "\xEF\xBC\x9E"}, // U+FF1C, U+FF1E
    {"(", ")"},
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool holds(int32_t codePage, std::string_view character) {
    const std::optional<std::string> converted =
        ConvertCodePage(character, CODE_PAGE_UTF8, codePage);
    return converted && *converted != "?";
}

AnglePair anglesFor(int32_t codePage) {
    for (const AnglePair& pair : ANGLE_PAIRS) {
        if (isAscii(pair.left) || (holds(codePage, pair.left) && holds(codePage, pair.right))) {
            return pair;
        }
    }
    return ANGLE_PAIRS[std::size(ANGLE_PAIRS) - 1];
}

// A quote opens at the start of the text and after a blank or an opening
// bracket; elsewhere it closes.
bool quoteOpens(std::string_view before) {
    if (before.empty()) {
        return true;
    }
    const char last = before.back();
    return last == ' ' || last == '(' || last == '[' || last == '{' || before.ends_with(LEFT_QUOTE);
}

} // namespace

std::string SitemapText(std::string_view text, int32_t codePage) {
    std::string written;
    written.reserve(text.size());
    std::optional<AnglePair> angles;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            written += ' ';
        } else if (c == '"') {
            written += quoteOpens(written) ? LEFT_QUOTE : RIGHT_QUOTE;
        } else if (c == '<' || c == '>') {
            if (!angles) {
                angles = anglesFor(codePage);
            }
            written += c == '<' ? angles->left : angles->right;
        } else {
            written += c;
        }
    }
    if (isAscii(written)) {
        return written;
    }
    std::optional<std::string> converted = ConvertCodePage(written, CODE_PAGE_UTF8, codePage);
    return converted ? std::move(*converted) : written;
}

} // namespace lumetta

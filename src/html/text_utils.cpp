#include "html/text_utils.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumetta {

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

namespace {

// Each needle byte is compared after OR-ing the haystack byte with this
// mask: 0x20 makes an ASCII capital its small letter, so a letter is found
// in either case with one comparison. It also maps a few other bytes onto
// letters ('@' onto '`', '[' onto '{'); those false candidates fall out in
// the full comparison.
char foldMask(char c) {
    const char lower = asciiLower(c);
    return lower >= 'a' && lower <= 'z' ? 0x20 : 0;
}

// The candidates among positions [at, end): plain comparison, byte by byte.
std::size_t findNoCaseFrom(std::string_view hay, std::string_view needle, std::size_t at,
                           std::size_t end) {
    const char first = asciiLower(needle.front());
    for (; at < end; ++at) {
        if (asciiLower(hay[at]) == first && equalsNoCase(hay.substr(at, needle.size()), needle)) {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.empty() || needle.size() > hay.size()) {
        return std::string_view::npos;
    }
    const std::size_t end = hay.size() - needle.size() + 1; // candidates lie before it
    std::size_t i = from;
#if defined(__SSE2__)
    // Pages are searched for tag and attribute names many times over, so
    // candidates are found sixteen positions at a time: a position is one
    // when its byte and the next match the needle's first two bytes
    // (ignoring case), which few positions of a page do even when the
    // first letter alone is common.
    const std::size_t pair = needle.size() >= 2 ? 1 : 0;
    const __m128i first = _mm_set1_epi8(asciiLower(needle[0]));
    const __m128i firstFold = _mm_set1_epi8(foldMask(needle[0]));
    const __m128i second = _mm_set1_epi8(asciiLower(needle[pair]));
    const __m128i secondFold = _mm_set1_epi8(foldMask(needle[pair]));
    const char* base = hay.data();
    // A block reads bytes i .. i + 16 + pair - 1, all inside `hay`.
    while (i < end && i + 16 + pair <= hay.size()) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + pair));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstFold), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, secondFold), second));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (at >= end) {
                return std::string_view::npos;
            }
            if (equalsNoCase(hay.substr(at, needle.size()), needle)) {
                return at;
            }
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    return i < end ? findNoCaseFrom(hay, needle, i, end) : std::string_view::npos;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace lumetta

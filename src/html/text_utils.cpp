#include "html/text_utils.h"

#include <algorithm>
#include <cstring>

namespace lumetta {

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.empty() || needle.size() > hay.size()) {
        return std::string_view::npos;
    }
    // Candidates are found with memchr for the first byte in either case:
    // pages are searched for tag and attribute names many times over, and a
    // byte-by-byte comparison there is most of the time a page takes.
    const char lower = asciiLower(needle.front());
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    const std::size_t end = hay.size() - needle.size() + 1; // candidates lie before it
    const char* base = hay.data();
    std::size_t i = from;
    while (i < end) {
        const auto* hit = static_cast<const char*>(std::memchr(base + i, lower, end - i));
        std::size_t found = hit != nullptr ? static_cast<std::size_t>(hit - base) : end;
        if (upper != lower && found > i) {
            const auto* other = static_cast<const char*>(std::memchr(base + i, upper, found - i));
            if (other != nullptr) {
                found = static_cast<std::size_t>(other - base);
            }
        }
        if (found >= end) {
            return std::string_view::npos;
        }
        if (equalsNoCase(hay.substr(found, needle.size()), needle)) {
            return found;
        }
        i = found + 1;
    }
    return std::string_view::npos;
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

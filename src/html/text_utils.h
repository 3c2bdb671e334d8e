// Small byte-text helpers shared by the URL, naming and page code.
//
// All text is handled as bytes; "case-insensitive" always means the ASCII
// letters only, so that multi-byte text is never changed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumetta {

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases the ASCII letters A..Z of `text`; every other byte is kept.
std::string asciiLowered(std::string_view text);

// Position of the first occurrence of `needle` in `hay`, ASCII letters compared
// without regard to case; npos when absent or when `needle` is empty.
std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0);

// A set of bytes, looked up by table. Made once (constexpr) for a fixed set
// such as the delimiters of URL syntax; findIn is one table lookup per
// byte, where std::string_view::find_first_of calls memchr over the set for
// every byte of the text.
class ByteSet {
public:
    constexpr explicit ByteSet(std::string_view bytes) {
        for (char c : bytes) {
            bits_[static_cast<unsigned char>(c)] = true;
        }
    }

    constexpr bool contains(char c) const { return bits_[static_cast<unsigned char>(c)]; }

    // Position of the first byte of `text` at or after `from` in the set;
    // npos when there is none.
    std::size_t findIn(std::string_view text, std::size_t from = 0) const {
        for (std::size_t i = from; i < text.size(); ++i) {
            if (contains(text[i])) {
                return i;
            }
        }
        return std::string_view::npos;
    }

private:
    std::array<bool, 256> bits_{};
};

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace lumetta

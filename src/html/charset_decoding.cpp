/*
 * Turns the bytes of a page into well-formed UTF-8. The page's charset is found first and its byte
 * order mark cut off; the encoding name then selects a decoder: UTF-8, UTF-16 and the user-defined
 * encoding are handled here, the rest goes through iconv. When iconv has no converter for a name,
 * the bytes are read as UTF-8. Bytes that cannot be decoded become U+FFFD and decoding goes on
 * after them. No state is kept between calls.
 */
#include "html/charset_decoding.h"

#include "html/encoding_labels.h"
#include "html/iconv_converter.h"
#include "html/page_charset.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumetta {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text`; 0 when
// it does not start with one.
std::size_t utf8SequenceLength(std::string_view text) {
    // Reads byte 0 unchecked, so the text must not be empty. The cast keeps bytes from 0x80 up
    // from comparing as negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is rejected before
    // its second byte is read.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const char32_t unit = unitAt(i);
        i += 2;
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8(out, unit);
            continue;
        }
        // A high surrogate pairs with a low one that follows; anything else
        // is a lone surrogate, and the unit after it is read on its own.
        if (unit <= 0xDBFF && i + 1 < bytes.size()) {
            const char32_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
                // = U+1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out += REPLACEMENT_CHARACTER;
    }
    if (i < bytes.size()) {
        out += REPLACEMENT_CHARACTER; // an odd last byte
    }
    return out;
}

std::string decodeUserDefined(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up go to private-use characters, 0x80 to U+F780 and 0xFF to U+F7FF, so
        // each byte stays distinguishable.
        AppendUtf8(out, byte < 0x80 ? byte : 0xF780 + (byte - 0x80));
    }
    return out;
}

} // namespace

// Does not check its argument: a surrogate or a value above U+10FFFF would come out as malformed
// UTF-8, so callers rule these out. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// Length of the longest start of `text` that is well-formed UTF-8. Runs of
// ASCII are passed eight bytes at a time.
std::size_t validUtf8Prefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, sizeof word);
            // A set top bit in any of the eight bytes means non-ASCII; the test is the same in
            // either byte order.
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            pos += 8;
        }
        // The fast loop can stop exactly at the end, and utf8SequenceLength must not be given an
        // empty text.
        if (pos >= text.size()) {
            break;
        }
        const std::size_t length = utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return text.size();
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    return validUtf8Prefix(text) == text.size();
}

// Drops one byte per replacement and rescans from the next, so E2 82 41 becomes two U+FFFD
// followed by "A". Each bad byte grows from one byte to three, so the result can outgrow the
// reserved size.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t valid = validUtf8Prefix(text);
        out.append(text.substr(0, valid));
        if (valid == text.size()) {
            break;
        }
        out += REPLACEMENT_CHARACTER;
        text.remove_prefix(valid + 1);
    }
    return out;
}

std::optional<std::string> DecodeWithIconv(std::string_view bytes, std::string_view iconvName) {
    if (iconvName.empty()) {
        return std::nullopt; // iconv would take "" for the locale's encoding
    }
    IconvConverter converter("UTF-8", std::string(iconvName).c_str());
    if (!converter.valid()) {
        return std::nullopt;
    }
    // The extra 16 bytes keep the buffer from being empty for empty input; doubling a size of zero
    // would never make room.
    std::string out(bytes.size() * 2 + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(bytes.data()); // iconv never writes through it
    std::size_t inLeft = bytes.size();
    bool flushing = false;
    while (true) {
        // Worked out anew each round, since a resize may have moved the buffer.
        char* outPos = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result =
            flushing ? ::iconv(converter.get(), nullptr, nullptr, &outPos, &outLeft)
                     : ::iconv(converter.get(), &in, &inLeft, &outPos, &outLeft);
        // Taken over even when the call failed: what iconv converted before the error is kept, and
        // the input pointer already stands behind it.
        used = static_cast<std::size_t>(outPos - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) {
                break;
            }
            flushing = true; // end any shift state of a stateful encoding
            continue;
        }
        // Without room for the replacement the buffer grows first; the next round meets the same
        // bad byte again and can then mark it.
        if (errno == E2BIG || out.size() - used < REPLACEMENT_CHARACTER.size()) {
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing) {
            break;
        }
        // EILSEQ or EINVAL: one byte that starts nothing decodable.
        out.replace(used, REPLACEMENT_CHARACTER.size(), REPLACEMENT_CHARACTER);
        used += REPLACEMENT_CHARACTER.size();
        ++in;
        --inLeft;
        ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    // iconv's output is UTF-8; checked anyway, as every reader relies on it.
    return IsValidUtf8(out) ? out : ValidUtf8(out);
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view encoding) {
    if (encoding == ENCODING_UTF8) {
        return ValidUtf8(bytes);
    }
    if (encoding == ENCODING_UTF16LE || encoding == ENCODING_UTF16BE) {
        return decodeUtf16(bytes, encoding == ENCODING_UTF16BE);
    }
    if (encoding == ENCODING_USER_DEFINED) {
        return decodeUserDefined(bytes);
    }
    // The whole input, whatever its length, collapses into a single U+FFFD.
    if (encoding == ENCODING_REPLACEMENT) {
        return bytes.empty() ? std::string() : std::string(REPLACEMENT_CHARACTER);
    }
    if (std::optional<std::string> text = DecodeWithIconv(bytes, IconvNameOfEncoding(encoding))) {
        return std::move(*text);
    }
    // Reached when the encoding has no iconv name or iconv cannot open it; a bad byte inside the
    // text does not lead here.
    return ValidUtf8(bytes);
}

std::string DecodePageToUtf8(std::string_view page, std::string_view headerCharset) {
    const PageCharset charset = FindPageCharset(page, headerCharset);
    // Left in place, the mark would be decoded as a U+FEFF at the start of the text. Only the
    // local view is shortened.
    page.remove_prefix(charset.byteOrderMarkLength);
    return DecodeToUtf8(page, charset.encoding);
}

} // namespace lumetta

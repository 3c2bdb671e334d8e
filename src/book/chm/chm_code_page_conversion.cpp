#include "book/chm/chm_code_page_conversion.h"

#include "book/chm/chm_code_pages.h"
#include "html/charset_decoding.h"
#include "html/iconv_converter.h"

#include <bit>
#include <cerrno>

namespace lumetta {
namespace {

// Every conversion passes through UTF-32 in the host's byte order (the
// layout of char32_t): characters the target lacks are then handled one
// character at a time.
constexpr const char* PIVOT_ENCODING =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t REPLACEMENT = U'?';
constexpr int32_t CODE_PAGE_UTF8 = 65001;

// The code points of `utf8`, which is valid UTF-8.
std::u32string codePointsOf(std::string_view utf8) {
    std::u32string points;
    points.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Encodes code points; one the target cannot hold becomes REPLACEMENT (and
// is dropped when even that cannot be encoded).
bool encode(iconv_t cd, std::u32string points, std::string& out) {
    char* in = reinterpret_cast<char*>(points.data());
    std::size_t inLeft = points.size() * sizeof(char32_t);
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (errno != EILSEQ || inLeft < sizeof(char32_t)) {
            return false;
        }
        auto* current = reinterpret_cast<char32_t*>(in);
        if (*current == REPLACEMENT) {
            in += sizeof(char32_t);
            inLeft -= sizeof(char32_t);
        } else {
            *current = REPLACEMENT;
        }
    }
    // A stateful encoding (ISO-2022-JP) ends with the shift sequence back to
    // its initial state.
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result != static_cast<std::size_t>(-1)) {
            return true;
        }
        if (errno != E2BIG) {
            return false;
        }
    }
}

} // namespace

std::optional<std::string> ConvertCodePage(std::string_view text, int32_t from, int32_t to) {
    const std::string_view fromEncoding = IconvEncodingOfCodePage(from);
    const std::string_view toEncoding = IconvEncodingOfCodePage(to);
    if (fromEncoding.empty() || toEncoding.empty() || text.size() > MAX_CONVERTED_TEXT_BYTES) {
        return std::nullopt;
    }
    // Decoding is the page decoder's: bytes that are not text of the source
    // arrive as U+FFFD, which the target then holds or marks with "?".
    std::optional<std::string> utf8 =
        from == CODE_PAGE_UTF8 ? ValidUtf8(text) : DecodeWithIconv(text, fromEncoding);
    IconvConverter encoder(std::string(toEncoding).c_str(), PIVOT_ENCODING);
    if (!utf8 || !encoder.valid()) {
        return std::nullopt;
    }
    std::string out;
    if (!encode(encoder.get(), codePointsOf(*utf8), out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace lumetta

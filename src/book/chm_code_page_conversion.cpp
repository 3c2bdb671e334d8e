#include "book/chm_code_page_conversion.h"

#include "book/chm_code_pages.h"

#include <bit>
#include <cerrno>
#include <iconv.h>

namespace lumetta {
namespace {

// Every conversion passes through UTF-32 in the host's byte order (the
// layout of char32_t): decoding errors and characters the target lacks are
// then handled one character at a time.
constexpr const char* PIVOT_ENCODING =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t REPLACEMENT = U'?';

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            ::iconv_close(cd_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Decodes `text` into code points; a byte that does not start a valid
// character of the source becomes REPLACEMENT and is skipped.
bool decode(iconv_t cd, std::string_view text, std::u32string& out) {
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char32_t buffer[1024];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(char32_t));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            return false;
        }
        out.push_back(REPLACEMENT);
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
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
    IconvHandle decoder(PIVOT_ENCODING, std::string(fromEncoding).c_str());
    IconvHandle encoder(std::string(toEncoding).c_str(), PIVOT_ENCODING);
    if (!decoder.valid() || !encoder.valid()) {
        return std::nullopt;
    }
    std::u32string points;
    std::string out;
    if (!decode(decoder.get(), text, points) || !encode(encoder.get(), std::move(points), out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace lumetta

#include "book/text_page_decoding.h"

#include "html/text_utils.h"

#include <cerrno>
#include <iconv.h>
#include <optional>

namespace lumetta {
namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Labels that browsers decode with another character set than their name
// says, lower case, with the iconv name of the set they read as.
struct CharsetAlias {
    std::string_view label;
    const char* iconvName;
};

constexpr CharsetAlias CHARSET_ALIASES[] = {
    {"iso-8859-1", "WINDOWS-1252"},
    {"iso8859-1", "WINDOWS-1252"},
    {"iso_8859-1", "WINDOWS-1252"},
    {"latin1", "WINDOWS-1252"},
    {"l1", "WINDOWS-1252"},
    {"us-ascii", "WINDOWS-1252"},
    {"ascii", "WINDOWS-1252"},
    {"ansi_x3.4-1968", "WINDOWS-1252"},
    {"utf-16", "UTF-8"},
    {"utf-16le", "UTF-8"},
    {"utf-16be", "UTF-8"},
    {"unicode", "UTF-8"},
    {"ucs-2", "UTF-8"},
    {"gb2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"x-gbk", "GBK"},
    {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},
    {"sjis", "CP932"},
    {"x-sjis", "CP932"},
    {"windows-31j", "CP932"},
    {"euc-kr", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"iso-8859-9", "WINDOWS-1254"},
    {"latin5", "WINDOWS-1254"},
    {"tis-620", "WINDOWS-874"},
    {"iso-8859-11", "WINDOWS-874"},
};

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ':' || c == '+' || c == '-';
}

std::size_t skipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isAsciiSpace(text[pos])) {
        ++pos;
    }
    return pos;
}

// The label of the first "charset = label" inside one tag's text.
std::string_view charsetInTag(std::string_view tag) {
    for (std::size_t word = findNoCase(tag, "charset"); word != std::string_view::npos;
         word = findNoCase(tag, "charset", word + 1)) {
        std::size_t pos = skipSpaces(tag, word + 7);
        if (pos >= tag.size() || tag[pos] != '=') {
            continue;
        }
        pos = skipSpaces(tag, pos + 1);
        if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < tag.size() && isLabelChar(tag[end])) {
            ++end;
        }
        if (end > pos) {
            return tag.substr(pos, end - pos);
        }
    }
    return {};
}

std::string iconvNameFor(std::string_view label) {
    const std::string lowered = asciiLowered(label);
    for (const CharsetAlias& alias : CHARSET_ALIASES) {
        if (alias.label == lowered) {
            return alias.iconvName;
        }
    }
    return lowered;
}

class IconvHandle {
public:
    explicit IconvHandle(const std::string& fromCharset)
        : handle_(::iconv_open("UTF-8", fromCharset.c_str())) {}
    ~IconvHandle() {
        if (valid()) {
            ::iconv_close(handle_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// `bytes` converted from `charset` to UTF-8, with U+FFFD for every byte that
// starts no decodable sequence; nothing when iconv does not know `charset`.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset) {
    IconvHandle converter(charset);
    if (!converter.valid()) {
        return std::nullopt;
    }
    std::string out(bytes.size() * 2 + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(bytes.data()); // iconv never writes through it
    std::size_t inLeft = bytes.size();
    bool flushing = false;
    while (true) {
        char* outPos = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result =
            flushing ? ::iconv(converter.get(), nullptr, nullptr, &outPos, &outLeft)
                     : ::iconv(converter.get(), &in, &inLeft, &outPos, &outLeft);
        used = static_cast<std::size_t>(outPos - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) {
                break;
            }
            flushing = true; // end any shift state of a stateful set
            continue;
        }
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
    return out;
}

// Length of the well-formed UTF-8 sequence at the start of `text`; 0 when
// it does not start with one.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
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

// `text` with U+FFFD for every byte that starts no well-formed sequence.
std::string withInvalidUtf8Replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            out += REPLACEMENT_CHARACTER;
            text.remove_prefix(1);
            continue;
        }
        out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

bool isUtf8Name(std::string_view iconvName) {
    return equalsNoCase(iconvName, "utf-8") || equalsNoCase(iconvName, "utf8");
}

} // namespace

std::string DeclaredCharset(std::string_view page) {
    for (std::size_t meta = findNoCase(page, "<meta"); meta != std::string_view::npos;
         meta = findNoCase(page, "<meta", meta + 5)) {
        const std::size_t nameEnd = meta + 5;
        if (nameEnd >= page.size() || !(isAsciiSpace(page[nameEnd]) || page[nameEnd] == '/')) {
            continue; // <metadata> and the like
        }
        const std::size_t close = page.find('>', nameEnd);
        const std::string_view tag =
            page.substr(nameEnd, close == std::string_view::npos ? page.npos : close - nameEnd);
        const std::string_view label = charsetInTag(tag);
        if (!label.empty()) {
            return std::string(label);
        }
    }
    return {};
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::string DecodePageToUtf8(std::string_view page) {
    std::string charset;
    if (page.starts_with(UTF8_BOM)) {
        page.remove_prefix(UTF8_BOM.size());
        charset = "UTF-8";
    } else if (const std::string declared = DeclaredCharset(page); !declared.empty()) {
        charset = iconvNameFor(declared);
    }
    if (isUtf8Name(charset)) {
        return withInvalidUtf8Replaced(page);
    }
    if (!charset.empty()) {
        if (std::optional<std::string> text = convertToUtf8(page, charset)) {
            // iconv's output is UTF-8; checked anyway, as the parser relies on it.
            return IsValidUtf8(*text) ? std::move(*text) : withInvalidUtf8Replaced(*text);
        }
    }
    if (IsValidUtf8(page)) {
        return std::string(page);
    }
    return convertToUtf8(page, "WINDOWS-1252").value_or(std::string());
}

} // namespace lumetta

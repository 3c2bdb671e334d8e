/*
 * Turns untrusted page text into characters that may stand in an XML file, and arbitrary strings
 * into XML names. Text is decoded one UTF-8 sequence at a time, filtered by code point, and then
 * either escaped or copied in its original bytes. Names are built byte by byte without decoding,
 * so malformed UTF-8 still gives a usable id. Nothing is shared between calls.
 */
#include "book/epub/epub_xml_text.h"

namespace lumetta {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `text` and its
// code point; 0 when none starts there.
std::size_t utf8Sequence(std::string_view text, char32_t& c) {
    // The caller must pass at least one byte. On a return of 0, `c` may hold a partial value and
    // must not be used.
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms: C0 BC would decode to 0x3C, a "<" in two bytes, but lies below
    // 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool allowedInXml(char32_t c) {
    if (c < 0x20) {
        // Without the carriage return, a CR LF pair comes out as a single line feed.
        return c == '\t' || c == '\n';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

void AppendXmlText(std::string& out, std::string_view text, bool attribute) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const std::size_t length = utf8Sequence(text.substr(i), c);
        if (length == 0) {
            // Only one byte is skipped, so a good character after a broken lead byte survives: E2
            // 41 still gives "A".
            ++i;
            continue;
        }
        if (!allowedInXml(c)) {
            i += length;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\t':
        case '\n':
            // A line break or tab in an attribute value would be read as a
            // blank; written as a reference it stays what it was.
            out += attribute ? (c == '\t' ? "&#9;" : "&#10;") : std::string(1, char(c));
            break;
        default:
            out.append(text.substr(i, length));
        }
        i += length;
    }
}

std::string XmlText(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    AppendXmlText(out, text, attribute);
    return out;
}

std::string XmlIdOf(std::string_view value) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    id.reserve(value.size() + 1);
    for (char ch : value) {
        // Unsigned, so that bytes from 0x80 up give `HEX` indexes 0 to 15 rather than negative
        // ones.
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (kept) {
            id += ch;
        } else {
            id += '_';
            id += HEX[c >> 4];
            id += HEX[c & 0xF];
        }
    }
    // For example, "1 a" becomes "1_20a" above and "_1_20a" here.
    if (!id.empty()) {
        const char first = id[0];
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) {
            id.insert(id.begin(), '_');
        }
    }
    return id;
}

} // namespace lumetta

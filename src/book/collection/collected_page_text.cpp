#include "book/collection/collected_page_text.h"

#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_encoding.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string::npos;

// The position right after the ">" that ends the tag starting at `start`,
// quoted attribute values skipped; npos when the tag never ends.
std::size_t endOfTag(std::string_view text, std::size_t start) {
    char quote = 0;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return npos;
}

bool hasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

// The code point of the UTF-8 sequence at `text[at]` and its length; a
// byte that starts no valid sequence reads as U+FFFD, one byte long.
std::pair<char32_t, std::size_t> utf8CodePoint(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {U'\uFFFD', 1};
    }
    if (at + length > text.size()) {
        return {U'\uFFFD', 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {U'\uFFFD', 1};
        }
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return {U'\uFFFD', 1};
    }
    return {point, length};
}

// `text` escaped for the index page, characters beyond ASCII as numeric
// character references: the page is then plain ASCII and reads the same
// whatever encoding a viewer assumes (some help viewers ignore a page's
// own charset and read it in the book's code page).
std::string asciiHtmlEscaped(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            escaped += htmlEscaped(text.substr(i, 1));
            ++i;
            continue;
        }
        const auto [point, length] = utf8CodePoint(text, i);
        escaped += "&#" + std::to_string(static_cast<uint32_t>(point)) + ";";
        i += length;
    }
    return escaped;
}

std::string wrapped(std::string part) {
    const std::size_t html = findNoCase(part, "<html");
    const std::size_t body = findNoCase(part, "<body");
    const std::string script(COLLECTED_PAGE_SCRIPT);
    if (html == npos && body == npos) {
        return "<html> \n" + script + "<body>" + part + "</body> \n</html>";
    }
    if (html == npos) {
        return "<html> \n" + script + part + "\n</html>";
    }
    if (body != npos) {
        part.insert(body, script);
        return part;
    }
    const std::size_t end = endOfTag(part, html);
    part.insert(end == npos ? html : end, script);
    return part;
}

} // namespace

std::string CollectedElementPart(const std::vector<std::string>& elementHtml) {
    std::string part;
    for (const std::string& html : elementHtml) {
        part += "<br>" + html + "</br>";
    }
    return part;
}

std::string CollectedPageText(const std::vector<std::string>& elementHtml) {
    std::string text = wrapped(CollectedElementPart(elementHtml));
    if (hasNonAscii(text)) {
        text.insert(0, COLLECTED_PAGE_CHARSET);
    }
    return text;
}

std::string CollectionIndexText(const CollectionOutline& outline) {
    std::string text = "<html> \n<body>";
    for (const CollectionOutline::Page& page : outline.pages) {
        const std::string name = LocalNameForUrl(FoldQuery(page.url));
        if (name.empty()) {
            continue;
        }
        const std::string title = asciiHtmlEscaped(page.name);
        text += "<DIV><br><A title=\"" + title + "\" href=\"" +
                AttributeText("./" + EncodeLocalLink(name), '"') + "\" target=_top>" + title +
                "</A></br></DIV>\n";
    }
    text += "</body> \n</html> ";
    // Page names (UTF-8, as the browser reported them) are character
    // references and link paths are percent-encoded, so the page is ASCII.
    return text;
}

} // namespace lumetta

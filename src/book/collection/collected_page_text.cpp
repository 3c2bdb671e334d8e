#include "book/collection/collected_page_text.h"

#include "html/charset_decoding.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_encoding.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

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

// `text` escaped for the index page, characters beyond ASCII as numeric
// character references (a byte that starts no well-formed UTF-8 sequence as
// U+FFFD): the page is then plain ASCII and reads the same whatever
// encoding a viewer assumes (some help viewers ignore a page's own charset
// and read it in the book's code page).
std::string asciiHtmlEscaped(std::string_view text) {
    const std::string valid = ValidUtf8(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(valid.data());
    const auto length = static_cast<int32_t>(valid.size());
    std::string escaped;
    for (int32_t i = 0; i < length;) {
        UChar32 point = 0;
        U8_NEXT_UNSAFE(bytes, i, point);
        if (point < 0x80) {
            escaped += htmlEscaped(std::string(1, static_cast<char>(point)));
        } else {
            escaped += "&#" + std::to_string(point) + ";";
        }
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

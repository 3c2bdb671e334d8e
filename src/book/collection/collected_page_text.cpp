#include "book/collection/collected_page_text.h"

#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_encoding.h"

#include <algorithm>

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
        const std::string title = htmlEscaped(page.name);
        text += "<DIV><br><A title=\"" + title + "\" href=\"" +
                AttributeText("./" + EncodeLocalLink(name), '"') + "\" target=_top>" + title +
                "</A></br></DIV>\n";
    }
    text += "</body> \n</html> ";
    // Page names are UTF-8 (titles as the browser reported them).
    if (hasNonAscii(text)) {
        text.insert(0, COLLECTED_PAGE_CHARSET);
    }
    return text;
}

} // namespace lumetta

#include "book/chm/chm_sitemap_entries.h"

#include "book/chm/chm_code_page_conversion.h"
#include "book/chm/chm_title_text.h"
#include "html/charset_decoding.h"
#include "html/text_utils.h"

#include <algorithm>
#include <optional>

namespace lumetta {
namespace {

constexpr int32_t CODE_PAGE_UTF8 = 65001;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when the text needs the full reading (references, control
// characters or runs of blanks); plain text only needs trimming.
bool needsDecoding(std::string_view text) {
    char previous = ' ';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&' || byte < 0x20 || byte == 0x7F || (c == ' ' && previous == ' ')) {
            return true;
        }
        previous = c;
    }
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// One tag: its name (lower-cased, "/" in front of an end tag) and the text
// between the name and the closing ">".
struct Tag {
    std::string name;
    std::string_view attributes;
};

// The end of the tag starting at `from` ("<"): the first ">" outside
// quotes; npos when the text ends first.
std::size_t tagEnd(std::string_view text, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

Tag readTag(std::string_view inside) {
    Tag tag;
    std::size_t i = 0;
    if (i < inside.size() && inside[i] == '/') {
        tag.name.push_back('/');
        ++i;
    }
    while (i < inside.size() && !isSpace(inside[i]) && inside[i] != '/') {
        char c = inside[i++];
        tag.name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    tag.attributes = inside.substr(i);
    return tag;
}

// Calls `found(name, value)` for each attribute; values lose their quotes.
template <typename Found> void forEachAttribute(std::string_view text, Found found) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == '/')) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && !isSpace(text[i]) && text[i] != '/') {
            ++i;
        }
        const std::string_view name = text.substr(nameStart, i - nameStart);
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            if (i == nameStart) {
                ++i;
            }
            continue;
        }
        ++i;
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        std::string_view value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const std::size_t close = text.find(text[i], i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            value = text.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !isSpace(text[i])) {
                ++i;
            }
            value = text.substr(start, i - start);
        }
        found(name, value);
    }
}

} // namespace

std::string SitemapNameText(std::string_view value, int32_t codePage) {
    std::string utf8;
    if (isAscii(value)) {
        utf8 = value;
    } else if (codePage == CODE_PAGE_UTF8) {
        utf8 = ValidUtf8(value);
    } else {
        std::optional<std::string> converted = ConvertCodePage(value, codePage, CODE_PAGE_UTF8);
        utf8 = converted ? std::move(*converted) : ValidUtf8(value);
    }
    if (needsDecoding(utf8)) {
        return TitleText(utf8);
    }
    return std::string(trimmed(utf8));
}

std::vector<ChmSitemapEntry> ReadSitemapEntries(std::string_view text, int32_t codePage) {
    std::vector<ChmSitemapEntry> entries;
    int depth = 0; // lists open
    bool inEntry = false;
    ChmSitemapEntry entry;
    auto finish = [&]() {
        if (inEntry && (!entry.names.empty() || !entry.locals.empty() || !entry.seeAlso.empty())) {
            entries.push_back(std::move(entry));
        }
        entry = {};
        inEntry = false;
    };

    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (text.substr(at, 4) == "<!--") {
            const std::size_t close = text.find("-->", at + 4);
            at = close == std::string_view::npos ? text.size() : close + 3;
            continue;
        }
        const std::size_t end = tagEnd(text, at);
        if (end == std::string_view::npos) {
            break;
        }
        const Tag tag = readTag(text.substr(at + 1, end - at - 1));
        at = end + 1;
        if (tag.name == "ul") {
            ++depth;
        } else if (tag.name == "/ul") {
            depth = std::max(depth - 1, 0);
        } else if (tag.name == "object") {
            finish();
            bool sitemap = false;
            forEachAttribute(tag.attributes, [&](std::string_view name, std::string_view value) {
                sitemap = sitemap || (equalsNoCase(name, "type") &&
                                      equalsNoCase(trimmed(value), "text/sitemap"));
            });
            inEntry = sitemap;
            entry.level = std::clamp(depth - 1, 0, MAX_SITEMAP_LEVEL);
        } else if (tag.name == "/object") {
            finish();
        } else if (tag.name == "param" && inEntry) {
            std::string_view name;
            std::string_view value;
            bool hasValue = false;
            forEachAttribute(tag.attributes, [&](std::string_view key, std::string_view v) {
                if (equalsNoCase(key, "name")) {
                    name = trimmed(v);
                } else if (equalsNoCase(key, "value")) {
                    value = v;
                    hasValue = true;
                }
            });
            if (!hasValue) {
                continue;
            }
            if (equalsNoCase(name, "Name")) {
                entry.names.push_back(SitemapNameText(value, codePage));
            } else if (equalsNoCase(name, "Local")) {
                entry.locals.emplace_back(trimmed(value));
            } else if (equalsNoCase(name, "See Also")) {
                entry.seeAlso = SitemapNameText(value, codePage);
            }
        }
    }
    finish();
    return entries;
}

} // namespace lumetta

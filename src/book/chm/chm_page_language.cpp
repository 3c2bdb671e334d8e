/*
 * Finds the language a page declares by walking its tags from the top, without building a
 * document. PageFileLanguage reads the start of the file, HtmlLanguageOfPage turns UTF-16 into
 * ASCII characters so that one scanner does for both forms, and scanHead looks at the html and
 * meta start tags. A lang on the html element ends the search at once; a meta is only remembered,
 * because the html tag outranks it. Inside, views into the page text are passed around; the result
 * is a string of its own.
 */
#include "book/chm/chm_page_language.h"

#include "html/page_charset.h"
#include "html/text_utils.h"

#include <fstream>
#include <vector>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Lets tagNamed tell "<meta" from "<metadata": the name has to stop at one of these characters or
// at the end of the page.
bool endsName(char c) {
    return isSpace(c) || c == '/' || c == '>';
}

// The ASCII characters of UTF-16 text (high byte zero); every other
// character becomes "?".
std::string asciiOfUtf16(std::string_view bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char high = bigEndian ? bytes[i] : bytes[i + 1];
        const char low = bigEndian ? bytes[i + 1] : bytes[i];
        // The cast is needed because char may be signed: a low byte of 0xE9 would be negative and
        // pass as less than 0x80.
        text.push_back(high == '\0' && static_cast<unsigned char>(low) < 0x80 ? low : '?');
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && isSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Both members are views into the page, so an attribute must not outlive the page text. The value
// stays empty when no "=" follows the name.
struct Attribute {
    std::string_view name;
    std::string_view value;
};

// The attributes of a start tag, read from `pos` (just after its name) to
// its ">", in the order written.
std::vector<Attribute> attributesOf(std::string_view page, std::size_t pos) {
    std::vector<Attribute> attributes;
    while (pos < page.size()) {
        while (pos < page.size() && (isSpace(page[pos]) || page[pos] == '/')) {
            ++pos;
        }
        if (pos >= page.size() || page[pos] == '>') {
            break;
        }
        const std::size_t nameStart = pos;
        ++pos; // a name is at least one character, even "="
        while (pos < page.size() && !endsName(page[pos]) && page[pos] != '=') {
            ++pos;
        }
        Attribute attribute{page.substr(nameStart, pos - nameStart), {}};
        while (pos < page.size() && isSpace(page[pos])) {
            ++pos;
        }
        if (pos < page.size() && page[pos] == '=') {
            ++pos;
            while (pos < page.size() && isSpace(page[pos])) {
                ++pos;
            }
            if (pos < page.size() && (page[pos] == '"' || page[pos] == '\'')) {
                const std::size_t close = page.find(page[pos], pos + 1);
                if (close == npos) {
                    break; // the tag is cut inside a value
                }
                attribute.value = page.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                const std::size_t start = pos;
                // An unquoted value may hold "/", so only white space and ">" end it.
                while (pos < page.size() && !isSpace(page[pos]) && page[pos] != '>') {
                    ++pos;
                }
                attribute.value = page.substr(start, pos - start);
            }
        }
        attributes.push_back(attribute);
    }
    return attributes;
}

// The first attribute named `name` (letter case ignored), or null.
const Attribute* findAttribute(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& attribute : attributes) {
        if (equalsNoCase(attribute.name, name)) {
            return &attribute;
        }
    }
    return nullptr;
}

// Whether `page` holds a tag named `name` at `pos` (just after its "<").
bool tagNamed(std::string_view page, std::size_t pos, std::string_view name) {
    if (pos + name.size() > page.size() || !equalsNoCase(page.substr(pos, name.size()), name)) {
        return false;
    }
    return pos + name.size() == page.size() || endsName(page[pos + name.size()]);
}

std::string scanHead(std::string_view page) {
    std::string_view metaLanguage;
    bool haveMetaLanguage = false;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lt = page.find('<', pos);
        if (lt == npos || lt + 1 >= page.size()) {
            break;
        }
        // Comments are tested before other "<!" markup, which ends at the first ">": in "<!-- <b>
        // <html lang="de"> -->" that would be the one of "<b>", and the tag inside the comment
        // would be read.
        if (page.substr(lt).starts_with("<!--")) {
            const std::size_t close = page.find("-->", lt + 4);
            // Nothing after an unclosed comment can be read, but a meta found before it still
            // counts.
            if (close == npos) {
                break;
            }
            pos = close + 3;
            continue;
        }
        const char next = page[lt + 1];
        if (next == '!' || next == '?' || next == '/') {
            const std::size_t close = page.find('>', lt + 1);
            if (close == npos) {
                break;
            }
            pos = close + 1;
            continue;
        }
        pos = lt + 1;
        if (tagNamed(page, pos, "html")) {
            const std::vector<Attribute> attributes = attributesOf(page, pos + 4);
            const Attribute* lang = findAttribute(attributes, "lang");
            if (lang == nullptr) {
                lang = findAttribute(attributes, "xml:lang");
            }
            if (lang != nullptr) {
                return std::string(trimmed(lang->value));
            }
        } else if (tagNamed(page, pos, "meta") && !haveMetaLanguage) {
            const std::vector<Attribute> attributes = attributesOf(page, pos + 4);
            const Attribute* equiv = findAttribute(attributes, "http-equiv");
            const Attribute* content = findAttribute(attributes, "content");
            // Metas for other purposes do not set the flag, so the search goes on to the first one
            // that has both attributes and names Content-Language.
            if (equiv != nullptr && content != nullptr &&
                equalsNoCase(trimmed(equiv->value), "content-language")) {
                metaLanguage = content->value;
                haveMetaLanguage = true;
            }
        } else if (tagNamed(page, pos, "body")) {
            break;
        }
    }
    return std::string(trimmed(metaLanguage));
}

} // namespace

std::string HtmlLanguageOfPage(std::string_view page) {
    const PageCharset mark = ByteOrderMarkOf(page);
    // Length 2 means a UTF-16 mark. A page with the longer UTF-8 mark goes through as it is, since
    // scanHead skips whatever stands before the first "<".
    if (mark.source == CharsetSource::ByteOrderMark && mark.byteOrderMarkLength == 2) {
        return scanHead(asciiOfUtf16(page.substr(2), page.starts_with("\xFE\xFF")));
    }
    return scanHead(page);
}

std::string PageFileLanguage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string bytes(PAGE_LANGUAGE_SCAN_BYTES, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer makes read() fail but still deliver its bytes; gcount() tells
    // how many, and the resize cuts off the unused zeros.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return HtmlLanguageOfPage(bytes);
}

} // namespace lumetta

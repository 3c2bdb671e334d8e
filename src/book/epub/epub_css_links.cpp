/*
 * Copies a style sheet into a new string in one left-to-right scan, passing the file references it
 * finds through the caller's resolver. At each position the scan tries a comment, a string, an
 * @import with a string and a url( in that order, and otherwise copies one character. stringEnd
 * finds where a quoted token stops, stringValue reduces it to the bare reference the resolver
 * sees, and quoted turns the answer back into a string. No state is kept between calls.
 */
#include "book/epub/epub_css_links.h"

#include <cctype>

namespace lumetta {
namespace {

// `word` must be lower case, since only the character from `text` is folded. `at` may equal the
// length of `text` but not pass it, or the unsigned subtraction would wrap around.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The cast is needed because tolower is undefined for the negative values a plain char can
        // hold for non-ASCII bytes.
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The end of the string that starts with the quote at `at` (one past its
// closing quote); npos when it is not closed.
std::size_t stringEnd(std::string_view css, std::size_t at) {
    const char quote = css[at];
    for (std::size_t i = at + 1; i < css.size(); ++i) {
        // Stepping over the escaped character keeps an escaped quote from closing the string and
        // an escaped line break from ending the search.
        if (css[i] == '\\') {
            ++i;
        } else if (css[i] == quote) {
            return i + 1;
        } else if (css[i] == '\n') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// The text of a string token without its quotes, escapes of the quote and
// the backslash undone.
std::string stringValue(std::string_view token) {
    std::string value;
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        // A backslash is dropped only if a character follows it before the closing quote: the
        // token "a\"b" gives a"b.
        if (token[i] == '\\' && i + 2 < token.size()) {
            ++i;
        }
        value += token[i];
    }
    return value;
}

std::string quoted(std::string_view reference) {
    std::string out = "\"";
    for (char c : reference) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string RewriteCssLinks(std::string_view css, const CssLinkResolver& resolve) {
    std::string out;
    out.reserve(css.size());
    std::size_t i = 0;
    while (i < css.size()) {
        const char c = css[i];
        // Comments are matched before strings and links, so an apostrophe or a url( inside one is
        // not taken for a token.
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t end = css.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? css.size() : end + 2;
            out.append(css.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '"' || c == '\'') {
            const std::size_t end = stringEnd(css, i);
            const std::size_t stop = end == std::string_view::npos ? css.size() : end;
            out.append(css.substr(i, stop - i));
            i = stop;
            continue;
        }
        // An @import url(...) fails the quote test below, so its characters are copied until the
        // url( branch handles it.
        if (c == '@' && startsWithNoCase(css, i + 1, "import")) {
            std::size_t j = i + 7;
            while (j < css.size() && isBlank(css[j])) {
                ++j;
            }
            if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
                const std::size_t end = stringEnd(css, j);
                if (end != std::string_view::npos) {
                    if (std::optional<std::string> target =
                            resolve(stringValue(css.substr(j, end - j)))) {
                        out += "@import ";
                        out += quoted(*target);
                        i = end;
                    } else {
                        // Any media list after the string goes with the rule; without a semicolon
                        // the rest of the sheet is dropped.
                        const std::size_t semicolon = css.find(';', end);
                        i = semicolon == std::string_view::npos ? css.size() : semicolon + 1;
                    }
                    continue;
                }
            }
        }
        // The character before must not belong to a name, so my-url( is left alone while :url(
        // matches.
        const bool urlStart = (c == 'u' || c == 'U') && startsWithNoCase(css, i, "url(") &&
                              (i == 0 || !(std::isalnum(static_cast<unsigned char>(css[i - 1])) ||
                                           css[i - 1] == '-' || css[i - 1] == '_'));
        if (urlStart) {
            std::size_t j = i + 4;
            while (j < css.size() && isBlank(css[j])) {
                ++j;
            }
            std::string reference;
            std::size_t close = std::string_view::npos;
            if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
                const std::size_t end = stringEnd(css, j);
                if (end != std::string_view::npos) {
                    reference = stringValue(css.substr(j, end - j));
                    std::size_t k = end;
                    while (k < css.size() && isBlank(css[k])) {
                        ++k;
                    }
                    // Anything but blanks between the string and the parenthesis leaves `close`
                    // unset, and the text is then copied unchanged.
                    if (k < css.size() && css[k] == ')') {
                        close = k;
                    }
                }
            } else {
                const std::size_t end = css.find(')', j);
                if (end != std::string_view::npos) {
                    std::string_view raw = css.substr(j, end - j);
                    // Leading blanks were skipped above, so url( a.png ) gives a.png.
                    while (!raw.empty() && isBlank(raw.back())) {
                        raw.remove_suffix(1);
                    }
                    reference = std::string(raw);
                    close = end;
                }
            }
            if (close != std::string_view::npos) {
                if (std::optional<std::string> target = resolve(reference)) {
                    out += "url(" + quoted(*target) + ")";
                } else {
                    out += "none";
                }
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace lumetta

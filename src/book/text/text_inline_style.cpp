/*
 * Turns a style attribute into up to three settings by plain string scanning. The text is first
 * normalised, so that later steps compare lower-case words and meet one kind of blank, then cut
 * into declarations, each split at its first colon. The value loses its importance mark before the
 * reader for its property maps it to a setting or to nothing, and one Declared per property
 * decides which declaration wins.
 */
#include "book/text/text_inline_style.h"

#include "html/text_utils.h"

#include <string>
#include <vector>

namespace lumetta {
namespace {

bool isCssSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isCssSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isCssSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// `style` without comments, lower-cased (ASCII letters only), every white
// space character a blank.
std::string normalised(std::string_view style) {
    std::string out;
    out.reserve(style.size());
    std::size_t at = 0;
    while (at < style.size()) {
        const std::size_t open = style.find("/*", at);
        // Without a further comment `open` is npos, and the oversized count makes substr take the
        // rest of the text.
        for (char c : style.substr(at, open - at)) {
            out += isCssSpace(c) ? ' ' : asciiLower(c);
        }
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = style.find("*/", open + 2);
        if (close == std::string_view::npos) {
            break;
        }
        out += ' ';
        at = close + 2;
    }
    return out;
}

// The declarations of `style`, split at the ";" that stand outside quotes
// and brackets.
std::vector<std::string_view> declarations(std::string_view style) {
    // The parts are views into the text behind `style`, which must outlive them.
    // "background:url(a;b);display:none" gives two parts, since its first ";" is met at depth 1.
    std::vector<std::string_view> parts;
    char quote = 0;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < style.size(); ++i) {
        const char c = style[i];
        if (quote != 0) {
            if (c == '\\') {
                // Steps over the escaped character, so that an escaped quote does not end the
                // string.
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ';' && depth == 0) {
            parts.push_back(style.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration needs no ";" after it. When there is one, this part is empty and the
    // caller skips it for want of a colon.
    parts.push_back(style.substr(start));
    return parts;
}

// Strips a trailing "!important" (blanks allowed after the "!") from
// `value`; true when there was one.
bool takeImportant(std::string_view& value) {
    // `value` changes only when the whole mark is found: "none ! important" becomes "none", while
    // "important" alone stays as it is.
    constexpr std::string_view IMPORTANT = "important";
    if (!value.ends_with(IMPORTANT)) {
        return false;
    }
    std::string_view rest = trimmed(value.substr(0, value.size() - IMPORTANT.size()));
    if (!rest.ends_with('!')) {
        return false;
    }
    value = trimmed(rest.substr(0, rest.size() - 1));
    return true;
}

// Accepts lower-case letters, digits, hyphens and blanks, so "inline flex" passes while "var(--x)"
// fails at its bracket.
bool isKeyword(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    for (char c : value) {
        if (!((c >= 'a' && c <= 'z') || c == '-' || isCssSpace(c) || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// "inherit" and "unset" give the value of the parent (displayed, or its
// text would not be read) or the initial "inline"; "revert" leaves what
// the browser's own style says (a hidden element stays hidden).
std::optional<bool> displayedOf(std::string_view value) {
    if (!isKeyword(value) || value == "revert" || value == "revert-layer") {
        return std::nullopt;
    }
    return value != "none";
}

std::optional<bool> visibleOf(std::string_view value) {
    if (value == "visible" || value == "initial") {
        return true;
    }
    if (value == "hidden" || value == "collapse") {
        return false;
    }
    return std::nullopt;
}

// Compares whole words between blanks, so "preserve" is not found in "preserve-breaks";
// whiteSpaceOf relies on this when it tests for "preserve" first.
bool hasWord(std::string_view value, std::string_view word) {
    while (!value.empty()) {
        const std::size_t blank = value.find(' ');
        if (value.substr(0, blank) == word) {
            return true;
        }
        if (blank == std::string_view::npos) {
            break;
        }
        value.remove_prefix(blank + 1);
    }
    return false;
}

std::optional<WhiteSpace> whiteSpaceOf(std::string_view value) {
    if (value == "pre" || value == "pre-wrap" || value == "break-spaces" ||
        hasWord(value, "preserve") || hasWord(value, "break-spaces")) {
        return WhiteSpace::Preserve;
    }
    if (value == "pre-line" || hasWord(value, "preserve-breaks")) {
        return WhiteSpace::PreserveBreaks;
    }
    if (value == "normal" || value == "nowrap" || value == "initial" ||
        hasWord(value, "collapse")) {
        return WhiteSpace::Collapse;
    }
    return std::nullopt;
}

// One property's value with its importance, as later declarations may
// replace it.
template <typename T> struct Declared {
    std::optional<T> value;
    bool important = false;

    void offer(std::optional<T> candidate, bool candidateImportant) {
        // A value that gave no setting leaves the earlier one standing, and so does a plain one
        // after an important one; at equal importance the later wins.
        if (!candidate || (important && !candidateImportant)) {
            return;
        }
        value = candidate;
        important = candidateImportant;
    }
};

} // namespace

InlineStyle ParseInlineStyle(std::string_view style) {
    // Must stay alive through the loop: the declarations, names and values are views into it.
    const std::string text = normalised(style);
    Declared<bool> displayed;
    Declared<bool> visible;
    Declared<WhiteSpace> whiteSpace;
    for (std::string_view declaration : declarations(text)) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmed(declaration.substr(0, colon));
        std::string_view value = trimmed(declaration.substr(colon + 1));
        // Comes before the value is read, because "none !important" would fail as a keyword at the
        // "!".
        const bool important = takeImportant(value);
        if (name == "display") {
            displayed.offer(displayedOf(value), important);
        } else if (name == "visibility") {
            visible.offer(visibleOf(value), important);
        } else if (name == "white-space") {
            whiteSpace.offer(whiteSpaceOf(value), important);
        }
    }
    return InlineStyle{displayed.value, visible.value, whiteSpace.value};
}

} // namespace lumetta

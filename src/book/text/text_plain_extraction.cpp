/*
 * Turns an HTML page into a title and plain text by scanning its bytes, without building an
 * element tree. run alternates between the text up to the next "<" and markupAt, which reads one
 * comment or tag and returns the position to go on from. Tags are passed to startOf or endOf,
 * which ask the shared TextBuilder for breaks. The little nesting that matters is kept in two
 * members: a count of open elements that keep white space, and a flag for a cell already seen in
 * the row. A search that finds no end stops the scan at the end of the page.
 */
#include "book/text/text_plain_extraction.h"

#include "book/text/text_builder.h"
#include "book/text/text_character_references.h"
#include "html/text_utils.h"

#include <algorithm>
#include <initializer_list>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The comparison is exact, so names must come in lower case; markupAt lowers each tag name once.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// p, td and th are not listed because startOf and endOf treat them before asking here. tr is
// listed for its end tag; its start tag has its own branch in startOf.
bool isBlock(std::string_view name) {
    return isOneOf(name, {"address", "article",  "aside",    "blockquote", "body",    "caption",
                          "center",  "dd",       "details",  "dialog",     "dir",     "div",
                          "dl",      "dt",       "fieldset", "figcaption", "figure",  "footer",
                          "form",    "frameset", "h1",       "h2",         "h3",      "h4",
                          "h5",      "h6",       "header",   "hgroup",     "hr",      "html",
                          "legend",  "li",       "listing",  "main",       "menu",    "nav",
                          "ol",      "optgroup", "option",   "pre",        "section", "summary",
                          "table",   "tr",       "ul",       "xmp",        "textarea"});
}

// Elements whose text is not shown; everything up to their end tag goes.
bool isHiddenWithContent(std::string_view name) {
    return isOneOf(name, {"script", "style", "template", "noscript", "iframe", "noembed",
                          "noframes", "select", "title"});
}

// Elements whose text is not markup: it runs to their end tag as it is.
bool isRawText(std::string_view name) {
    return isOneOf(name, {"xmp", "textarea"});
}

bool keepsWhiteSpace(std::string_view name) {
    return isOneOf(name, {"pre", "listing", "xmp", "textarea"});
}

// `text` with its character references decoded.
std::string decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // A length of 0 means that the "&" starts no reference and stays as text. Otherwise
            // the reference is skipped: one of 5 bytes moves i by 4 here and by 1 in the loop.
            if (const std::size_t length = DecodeCharacterReference(text.substr(i), out)) {
                i += length - 1;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string collapsed(std::string_view text) {
    std::string out;
    bool blankPending = false;
    for (char c : text) {
        if (isSpace(c)) {
            // A blank is only noted here and written before the next other character, so leading
            // and trailing ones vanish: "  A  B " becomes "A B".
            blankPending = !out.empty();
            continue;
        }
        if (blankPending) {
            out.push_back(' ');
            blankPending = false;
        }
        out.push_back(c);
    }
    return out;
}

class PlainExtraction {
public:
    explicit PlainExtraction(std::string_view html) : html_(html) {}

    // Good for one call per object, since it moves the title and the text out. markupAt returns at
    // least lt + 1, so each round advances.
    PlainPageText run() {
        std::size_t pos = 0;
        while (pos < html_.size()) {
            const std::size_t lt = html_.find('<', pos);
            addText(html_.substr(pos, lt == npos ? npos : lt - pos));
            if (lt == npos) {
                break;
            }
            pos = markupAt(lt);
        }
        return {std::move(title_), text_.take()};
    }

private:
    void addText(std::string_view text) {
        if (text.empty()) {
            return;
        }
        // Decoding comes after the page was cut at "<", so a "<" written as a character reference
        // stays text and is not read as a tag.
        text_.addText(decoded(text), preserved_ > 0 ? WhiteSpace::Preserve : WhiteSpace::Collapse);
    }

    // Reads what starts with the "<" at `lt`; returns where reading goes on.
    std::size_t markupAt(std::size_t lt) {
        const std::string_view rest = html_.substr(lt);
        if (rest.starts_with("<!--")) {
            // As in the HTML standard, a ">" or "->" right after the opening already completes the
            // comment. Searching on would swallow page text up to the end of some later comment.
            if (rest.substr(4).starts_with(">")) {
                return lt + 5;
            }
            if (rest.substr(4).starts_with("->")) {
                return lt + 6;
            }
            const std::size_t close = html_.find("-->", lt + 4);
            return close == npos ? html_.size() : close + 3;
        }
        const bool endTag = rest.size() > 1 && rest[1] == '/';
        const std::size_t nameStart = lt + (endTag ? 2 : 1);
        // Doctypes, processing instructions and a "</" without a letter after it run to the next
        // ">", whatever quotes they hold. So "</3>" vanishes whole.
        if (rest.size() > 1 &&
            (rest[1] == '!' || rest[1] == '?' ||
             (endTag && (nameStart >= html_.size() || !isAsciiLetter(html_[nameStart]))))) {
            const std::size_t gt = html_.find('>', lt + 1);
            return gt == npos ? html_.size() : gt + 1;
        }
        // A "<" with no letter after it is plain text: in "1 < 2" it is added, and reading goes on
        // at the blank behind it.
        if (nameStart >= html_.size() || !isAsciiLetter(html_[nameStart])) {
            addText("<");
            return lt + 1;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < html_.size() && !isSpace(html_[nameEnd]) && html_[nameEnd] != '/' &&
               html_[nameEnd] != '>') {
            ++nameEnd;
        }
        const std::string name = asciiLowered(html_.substr(nameStart, nameEnd - nameStart));
        const std::size_t after = afterTag(nameEnd);
        if (after == npos) {
            return html_.size(); // a tag the page ends in
        }
        if (endTag) {
            endOf(name);
            return after;
        }
        return startOf(name, after);
    }

    // Position after the ">" that ends the tag whose name ends at `pos`; a
    // ">" inside a quoted attribute value does not end it. npos when the
    // tag never ends.
    std::size_t afterTag(std::size_t pos) const {
        while (pos < html_.size()) {
            const char c = html_[pos++];
            if (c == '>') {
                return pos;
            }
            // A quote counts only as the start of a value, after "=" and optional blanks. A stray
            // quote elsewhere in the tag must not hide its ">".
            if (c != '=') {
                continue;
            }
            while (pos < html_.size() && isSpace(html_[pos])) {
                ++pos;
            }
            if (pos < html_.size() && (html_[pos] == '"' || html_[pos] == '\'')) {
                const std::size_t close = html_.find(html_[pos], pos + 1);
                if (close == npos) {
                    return npos;
                }
                pos = close + 1;
            }
        }
        return npos;
    }

    // Position of the "</name" that ends the text of `name` from `from`;
    // npos when none does.
    std::size_t endTagOf(std::string_view name, std::size_t from) const {
        const std::string closing = "</" + std::string(name);
        for (std::size_t at = findNoCase(html_, closing, from); at != npos;
             at = findNoCase(html_, closing, at + 1)) {
            // The name has to end here too, or "</styles" inside a style element would pass for
            // its end tag. The end of the page also counts as the end of the name.
            const std::size_t next = at + closing.size();
            if (next >= html_.size() || isSpace(html_[next]) || html_[next] == '/' ||
                html_[next] == '>') {
                return at;
            }
        }
        return npos;
    }

    // The start tag `name` has been read up to `after`; returns where
    // reading goes on.
    std::size_t startOf(const std::string& name, std::size_t after) {
        // plaintext has no end tag, so the rest of the page is its text, with character references
        // left as written.
        if (name == "plaintext") {
            text_.requireLineBreaks(1);
            text_.addText(html_.substr(after), WhiteSpace::Preserve);
            return html_.size();
        }
        // The content is skipped or taken as one piece and its end tag consumed here, so a "<"
        // within it never reaches markupAt and endOf is not called for it.
        if (isHiddenWithContent(name) || isRawText(name)) {
            const std::size_t close = endTagOf(name, after);
            const std::string_view content =
                html_.substr(after, close == npos ? npos : close - after);
            if (name == "title" && !titleSeen_) {
                // A flag of its own, not a test for an empty title_, so that an empty first title
                // still wins over a later one.
                titleSeen_ = true;
                title_ = collapsed(decoded(content));
            } else if (isRawText(name)) {
                text_.requireLineBreaks(1);
                // Character references count in a textarea but not in xmp, whose bytes are taken
                // as they are.
                text_.addText(name == "textarea" ? decoded(content) : std::string(content),
                              WhiteSpace::Preserve);
                text_.requireLineBreaks(1);
            }
            if (close == npos) {
                return html_.size();
            }
            const std::size_t gt = html_.find('>', close);
            return gt == npos ? html_.size() : gt + 1;
        }
        if (name == "br") {
            text_.addBreak('\n');
        } else if (name == "p") {
            text_.requireLineBreaks(2);
        } else if (name == "tr") {
            text_.requireLineBreaks(1);
            cellInRow_ = false;
        } else if (name == "td" || name == "th") {
            // The tab comes from the start tag of the second and later cells, so it does not
            // depend on end tags, which pages may omit.
            if (cellInRow_) {
                text_.addBreak('\t');
            }
            cellInRow_ = true;
            text_.lineEdge();
        } else if (isBlock(name)) {
            text_.requireLineBreaks(1);
            // Other blocks inside a cell leave the flag alone, so the next cell still gets its
            // tab. A new table clears it, as its first cell may come without a tr.
            cellInRow_ = cellInRow_ && name != "table";
        }
        // Only pre and listing get this far; xmp and textarea returned above.
        if (keepsWhiteSpace(name)) {
            ++preserved_;
        }
        return after;
    }

    void endOf(const std::string& name) {
        if (name == "p") {
            text_.requireLineBreaks(2);
        } else if (name == "td" || name == "th") {
            text_.lineEdge();
        } else if (isBlock(name)) {
            text_.requireLineBreaks(1);
        }
        // Without the test for zero, a stray end tag would wrap the unsigned count and keep white
        // space for the rest of the page.
        if (keepsWhiteSpace(name) && preserved_ > 0) {
            --preserved_;
        }
    }

    std::string_view html_;
    TextBuilder text_;
    std::string title_;
    bool titleSeen_ = false;
    bool cellInRow_ = false;
    std::size_t preserved_ = 0; // open elements that keep their white space
};

} // namespace

// The input has to be UTF-8 or another superset of ASCII: the scan compares single ASCII bytes,
// which never occur inside a multi-byte UTF-8 character.
PlainPageText PlainTextOfPage(std::string_view utf8Html) {
    return PlainExtraction(utf8Html).run();
}

} // namespace lumetta

#include "book/text/text_direct_render.h"

#include "book/text/text_character_references.h"
#include "book/text/text_html_document.h"
#include "book/text/text_markup_guard.h"
#include "book/text/text_rendered_text.h"
#include "html/charset_decoding.h"
#include "html/text_utils.h"

#include <gumbo.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace lumetta {
namespace {

// Thrown to stop reading: the page needs the parser's tree.
struct NeedsTree {};

[[noreturn]] void needsTree() {
    throw NeedsTree{};
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool allSpace(std::string_view text) {
    for (char c : text) {
        if (!isSpace(c)) {
            return false;
        }
    }
    return true;
}

constexpr ByteSet TAG_NAME_STOPS(" \t\n\f/>");
constexpr ByteSet ATTRIBUTE_NAME_STOPS(" \t\n\f/>=");
constexpr ByteSet UNQUOTED_VALUE_STOPS(" \t\n\f>");

// Named references whose name without ";" is also a reference (in upper
// case; the lower-case ones the decoder knows): what follows them decides.
constexpr std::string_view UPPER_CASE_LEGACY_NAMES[] = {"AMP", "COPY", "GT", "LT", "QUOT", "REG"};

// Decodes the character reference at the start of `text` (at its "&") into
// `out` as the parser does in text; returns the bytes it took. Only forms
// every parser reads alike are decoded here: "&name;" for the names the
// decoder knows, and "&#...;" numbers of ordinary characters. A lone "&"
// and "&" before something that starts no reference stay as they are.
std::size_t decodeReference(std::string_view text, std::string& out) {
    if (text.size() < 2) {
        out += '&';
        return 1;
    }
    if (text[1] == '#') {
        std::size_t i = 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        const std::size_t digitsStart = i;
        char32_t value = 0;
        while (i < text.size() && i - digitsStart < 8) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                break;
            }
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            ++i;
        }
        if (i == digitsStart) {
            out.append(text.substr(0, i)); // "&#" or "&#x" with no digits: kept as text
            return i;
        }
        // Missing ";", very long numbers, and the numbers the parser maps to
        // other characters or flags (0, controls, windows-1252 bytes,
        // surrogates, noncharacters, past U+10FFFF) are left to the parser.
        if (i >= text.size() || text[i] != ';' || value == 0 || value > 0x10FFFF ||
            (value < 0x20 && value != '\t' && value != '\n' && value != '\f') ||
            (value >= 0x7F && value <= 0x9F) || (value >= 0xD800 && value <= 0xDFFF) ||
            (value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE) {
            needsTree();
        }
        AppendUtf8(out, value);
        return i + 1;
    }
    std::size_t nameEnd = 1;
    while (nameEnd < text.size() && isAsciiAlnum(text[nameEnd])) {
        ++nameEnd;
    }
    if (nameEnd == 1) {
        out += '&'; // "&" before a blank, "<", "&" or another sign
        return 1;
    }
    const std::string_view name = text.substr(1, nameEnd - 1);
    const std::size_t before = out.size();
    const std::size_t taken = DecodeCharacterReference(text, out);
    if (nameEnd < text.size() && text[nameEnd] == ';' && taken == nameEnd + 1 && name != "lang" &&
        name != "rang") { // HTML 4 and the parser's table differ on these two
        return taken;
    }
    out.resize(before);
    for (std::string_view legacy : UPPER_CASE_LEGACY_NAMES) {
        if (name.starts_with(legacy)) {
            needsTree();
        }
    }
    if (taken != 0) {
        needsTree(); // a name without ";", or one this decoder reads differently
    }
    // No name the decoder knows starts here. Names it does not know (the
    // ones HTML added later) need the parser's table.
    if (nameEnd < text.size() && text[nameEnd] == ';') {
        needsTree();
    }
    out += '&';
    return 1;
}

// `text` with its character references decoded (the raw text of a title or
// a textarea).
std::string decodedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp + decodeReference(text.substr(amp), out);
    }
    return out;
}

bool isFormatting(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
        return true;
    default:
        return false;
    }
}

// The elements the parser treats as "special": an end tag of another name
// does not close them, nor anything outside them.
bool isSpecial(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_ISINDEX:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_MENUITEM:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_XMP:
        return true;
    default:
        return false;
    }
}

// Start tags that close an open p (in button scope) before they open.
bool closesParagraph(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_UL:
        return true;
    default:
        return false;
    }
}

// HTML start tags that end svg content.
bool leavesForeignContent(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_RUBY:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_VAR:
        return true;
    default:
        return false;
    }
}

bool isHeading(GumboTag tag) {
    return tag == GUMBO_TAG_H1 || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3 ||
           tag == GUMBO_TAG_H4 || tag == GUMBO_TAG_H5 || tag == GUMBO_TAG_H6;
}

// Elements that hold no content and take no end tag.
bool isVoid(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

bool isTableSection(GumboTag tag) {
    return tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TFOOT;
}

bool isCell(GumboTag tag) {
    return tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH;
}

// Start tags of table parts that end a cell or a caption.
bool isTablePartStart(GumboTag tag) {
    return tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_COL || tag == GUMBO_TAG_COLGROUP ||
           isTableSection(tag) || isCell(tag) || tag == GUMBO_TAG_TR;
}

enum class Scope { Default, ListItem, Button, Table };

bool endsScope(GumboTag tag, Scope scope) {
    switch (scope) {
    case Scope::Table:
        return tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TEMPLATE;
    case Scope::ListItem:
        if (tag == GUMBO_TAG_OL || tag == GUMBO_TAG_UL) {
            return true;
        }
        break;
    case Scope::Button:
        if (tag == GUMBO_TAG_BUTTON) {
            return true;
        }
        break;
    case Scope::Default:
        break;
    }
    switch (tag) {
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_TEMPLATE:
        return true;
    default:
        return false;
    }
}

enum class Mode {
    BeforeHtml,
    BeforeHead,
    InHead,
    AfterHead,
    InBody,
    InTable,
    InTableBody,
    InRow,
    InCell,
    InCaption,
    InColumnGroup,
    InSelect,
    InHeadNoscript,
};

struct Tag {
    bool end = false;
    GumboTag id = GUMBO_TAG_UNKNOWN;
    std::string_view name; // as the page writes it (names compare without regard to case)
    std::size_t attributes = 0;
    bool hidden = false;
    bool open = false;
    bool selfClosing = false;
    GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML;
    bool hasStyle = false;
    std::string_view style;

    ElementFacts facts() const {
        ElementFacts facts;
        facts.tag = id;
        facts.ns = ns;
        facts.hidden = hidden;
        facts.open = open;
        facts.style = style;
        return facts;
    }
};

// An element the markup implies, or one of a tag without attributes.
ElementFacts attributeless(GumboTag tag) {
    ElementFacts facts;
    facts.tag = tag;
    return facts;
}

struct OpenElement {
    GumboTag tag;
    std::string name; // for elements the parser does not know by name
};

class DirectReader {
public:
    explicit DirectReader(std::string_view html) : in_(html) {
        writer_.reserve(html.size() / 2); // the text of a page is mostly less than half of it
    }

    DirectText read() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '<') {
                markup();
            } else {
                const std::size_t before = pending_.size();
                if (c == '&') {
                    pos_ += decodeReference(in_.substr(pos_), pending_);
                } else {
                    std::size_t end = in_.find('<', pos_);
                    end = end == std::string_view::npos ? in_.size() : end;
                    const std::size_t amp = in_.substr(0, end).find('&', pos_);
                    end = amp == std::string_view::npos ? end : amp;
                    pending_.append(in_.substr(pos_, end - pos_));
                    pos_ = end;
                }
                // A line feed right after a pre, listing or textarea start
                // tag is dropped.
                if (skipNewline_ && pending_.size() > before && pending_[before] == '\n') {
                    pending_.erase(before, 1);
                }
                skipNewline_ = false;
            }
        }
        flush();
        if (!bodyOpen_) {
            openBody(attributeless(GUMBO_TAG_BODY));
        }
        return DirectText{title_.value_or(std::string()), writer_.take()};
    }

private:
    // ---- Tokens -----------------------------------------------------------

    // At "<": a tag, a comment, a doctype, or a "<" of the text.
    void markup() {
        const std::size_t next = pos_ + 1;
        const char c = next < in_.size() ? in_[next] : '\0';
        if (c == '!') {
            declaration();
        } else if (c == '/') {
            endTagOpen();
        } else if (c == '?') {
            commentToken();
            bogusComment(next);
        } else if (isAsciiLetter(c)) {
            std::optional<Tag> tag = readTag(next, false);
            if (tag) {
                tagToken();
                process(*tag);
            }
        } else {
            pending_ += '<';
            ++pos_;
        }
    }

    // Text read is placed when an element opens or closes, or a comment
    // comes, as the parser places it (a tag it ignores places nothing);
    // before the body, every tag places it.
    void commentToken() {
        flush();
        skipNewline_ = false;
    }

    void tagToken() {
        if (!bodyOpen_) {
            flush();
        }
        skipNewline_ = false;
    }

    void declaration() {
        const std::string_view rest = in_.substr(pos_);
        if (!startsWithNoCase(rest, "<!doctype")) {
            commentToken();
        }
        skipNewline_ = false;
        if (rest.starts_with("<!--")) {
            comment();
        } else if (foreignDepth_ > 0 && rest.starts_with("<![CDATA[")) {
            needsTree(); // text in svg
        } else if (startsWithNoCase(rest, "<!doctype")) {
            const std::size_t end = in_.find('>', pos_);
            pos_ = end == std::string_view::npos ? in_.size() : end + 1;
        } else {
            bogusComment(pos_ + 2);
        }
    }

    // A comment from "<!--": it ends at "-->" (after any number of dashes)
    // or "--!>"; "<!-->" and "<!--->" are whole comments.
    void comment() {
        std::size_t p = pos_ + 4;
        if (in_.substr(p).starts_with(">")) {
            pos_ = p + 1;
            return;
        }
        if (in_.substr(p).starts_with("->")) {
            pos_ = p + 2;
            return;
        }
        while (true) {
            const std::size_t dashes = in_.find("--", p);
            if (dashes == std::string_view::npos) {
                pos_ = in_.size();
                return;
            }
            std::size_t r = dashes + 2;
            while (r < in_.size() && in_[r] == '-') {
                ++r;
            }
            if (r < in_.size() && in_[r] == '>') {
                pos_ = r + 1;
                return;
            }
            if (r + 1 < in_.size() && in_[r] == '!' && in_[r + 1] == '>') {
                pos_ = r + 2;
                return;
            }
            p = dashes + 1;
        }
    }

    void bogusComment(std::size_t from) {
        const std::size_t end = in_.find('>', from);
        pos_ = end == std::string_view::npos ? in_.size() : end + 1;
    }

    void endTagOpen() {
        const std::size_t next = pos_ + 2;
        if (next >= in_.size()) {
            pending_ += "</";
            pos_ = in_.size();
            return;
        }
        if (in_[next] == '>') {
            pos_ = next + 1; // "</>" is dropped
        } else if (isAsciiLetter(in_[next])) {
            std::optional<Tag> tag = readTag(next, true);
            if (tag) {
                tagToken();
                process(*tag);
            }
        } else {
            commentToken();
            bogusComment(next);
        }
    }

    // Reads the tag whose name starts at `from`; pos_ ends after its ">".
    // A tag the page ends in (no ">" after it) is dropped, as the parser
    // drops it: nothing, with pos_ at the end of the page.
    std::optional<Tag> readTag(std::size_t from, bool end) {
        Tag tag;
        tag.end = end;
        std::size_t p = TAG_NAME_STOPS.findIn(in_, from);
        if (p == std::string_view::npos) {
            return endsInTag();
        }
        tag.name = in_.substr(from, p - from);
        tag.id = gumbo_tagn_enum(tag.name.data(), static_cast<unsigned>(tag.name.size()));
        while (true) {
            while (p < in_.size() && isSpace(in_[p])) {
                ++p;
            }
            if (p >= in_.size()) {
                return endsInTag();
            }
            if (in_[p] == '>') {
                pos_ = p + 1;
                return tag;
            }
            if (in_[p] == '/') {
                // "/>" ends the tag; HTML elements ignore that it closes them
                tag.selfClosing = p + 1 < in_.size() && in_[p + 1] == '>';
                ++p;
                continue;
            }
            // An attribute name; a "=" may start one.
            std::size_t nameEnd = ATTRIBUTE_NAME_STOPS.findIn(in_, p + 1);
            if (nameEnd == std::string_view::npos) {
                return endsInTag();
            }
            const std::string_view name = in_.substr(p, nameEnd - p);
            p = nameEnd;
            while (p < in_.size() && isSpace(in_[p])) {
                ++p;
            }
            std::string_view value;
            if (p < in_.size() && in_[p] == '=') {
                ++p;
                while (p < in_.size() && isSpace(in_[p])) {
                    ++p;
                }
                if (p >= in_.size()) {
                    return endsInTag();
                }
                if (in_[p] == '"' || in_[p] == '\'') {
                    const std::size_t close = in_.find(in_[p], p + 1);
                    if (close == std::string_view::npos) {
                        return endsInTag();
                    }
                    value = in_.substr(p + 1, close - p - 1);
                    p = close + 1;
                } else if (in_[p] != '>') {
                    const std::size_t valueEnd = UNQUOTED_VALUE_STOPS.findIn(in_, p);
                    if (valueEnd == std::string_view::npos) {
                        return endsInTag();
                    }
                    value = in_.substr(p, valueEnd - p);
                    p = valueEnd;
                }
            }
            addAttribute(tag, name, value);
        }
    }

    std::nullopt_t endsInTag() {
        pos_ = in_.size();
        return std::nullopt;
    }

    void addAttribute(Tag& tag, std::string_view name, std::string_view value) {
        if (++tag.attributes > MAX_TEXT_TAG_ATTRIBUTES) {
            needsTree(); // the markup guard drops attributes past its cap
        }
        // `name` as written: the names that matter are compared without
        // regard to case.
        if (equalsNoCase(name, "hidden")) {
            tag.hidden = true;
        } else if (equalsNoCase(name, "open")) {
            tag.open = true;
        } else if (!tag.hasStyle && equalsNoCase(name, "style")) { // the first of a name counts
            if (value.find('&') != std::string_view::npos) {
                needsTree();
            }
            tag.hasStyle = true;
            tag.style = value;
        }
    }

    // Reads past the content of the template element just opened, up to its
    // end tag. A template's content is a document fragment of its own that
    // no text shows and no title comes from; what matters is where it ends:
    // nested templates, comments, the raw text of script, style and the like,
    // and svg elements (where script and style hold markup) are read as
    // such. HTML inside svg, MathML and plaintext are left to the parser.
    void skipTemplate() {
        std::size_t depth = 1;
        std::vector<std::string> svg; // the svg elements open, innermost last
        while (depth > 0) {
            const std::size_t lt = in_.find('<', pos_);
            if (lt == std::string_view::npos) {
                pos_ = in_.size();
                return;
            }
            pos_ = lt;
            const char next = lt + 1 < in_.size() ? in_[lt + 1] : '\0';
            if (next == '!') {
                const std::string_view rest = in_.substr(pos_);
                if (!svg.empty() && rest.starts_with("<![CDATA[")) {
                    needsTree();
                }
                if (rest.starts_with("<!--")) {
                    comment();
                } else {
                    bogusComment(pos_ + 2);
                }
            } else if (next == '?') {
                bogusComment(pos_ + 1);
            } else if (next == '/' && lt + 2 < in_.size() && isAsciiLetter(in_[lt + 2])) {
                const std::optional<Tag> read = readTag(lt + 2, true);
                if (!read) {
                    return;
                }
                const Tag& tag = *read;
                if (!svg.empty()) {
                    if (!equalsNoCase(tag.name, svg.back())) {
                        needsTree();
                    }
                    svg.pop_back();
                    continue;
                }
                depth -= tag.id == GUMBO_TAG_TEMPLATE ? 1 : 0;
            } else if (isAsciiLetter(next)) {
                const std::optional<Tag> read = readTag(lt + 1, false);
                if (!read) {
                    return;
                }
                const Tag& tag = *read;
                if (!svg.empty()) {
                    if (leavesForeignContent(tag.id) || svg.back() == "foreignobject" ||
                        svg.back() == "desc" || svg.back() == "title") {
                        needsTree();
                    }
                    if (!tag.selfClosing) {
                        svg.push_back(asciiLowered(tag.name));
                    }
                    continue;
                }
                switch (tag.id) {
                case GUMBO_TAG_TEMPLATE:
                    ++depth;
                    break;
                case GUMBO_TAG_SCRIPT:
                    rawText("script", true);
                    break;
                case GUMBO_TAG_STYLE:
                case GUMBO_TAG_TITLE:
                case GUMBO_TAG_TEXTAREA:
                case GUMBO_TAG_XMP:
                case GUMBO_TAG_IFRAME:
                case GUMBO_TAG_NOEMBED:
                case GUMBO_TAG_NOFRAMES:
                    rawText(tag.name, false);
                    break;
                case GUMBO_TAG_SVG:
                    if (!tag.selfClosing) {
                        svg.push_back(asciiLowered(tag.name));
                    }
                    break;
                case GUMBO_TAG_MATH:
                case GUMBO_TAG_PLAINTEXT:
                    needsTree();
                default:
                    break;
                }
            } else {
                pos_ = lt + 1;
            }
        }
    }

    // The raw text of the element `name` just opened, up to its end tag
    // ("</name" before a blank, "/" or ">"), which is read and dropped; the
    // rest of the page when it has none.
    std::string_view rawText(std::string_view name, bool script) {
        std::size_t p = pos_;
        while (true) {
            const std::size_t lt = in_.find("</", p);
            if (lt == std::string_view::npos) {
                const std::string_view text = in_.substr(pos_);
                pos_ = in_.size();
                return text;
            }
            const std::size_t after = lt + 2 + name.size();
            if (after < in_.size() && startsWithNoCase(in_.substr(lt + 2), name) &&
                (isSpace(in_[after]) || in_[after] == '/' || in_[after] == '>')) {
                const std::string_view text = in_.substr(pos_, lt - pos_);
                // A script that opens a comment and a script inside it keeps
                // reading past such an end tag.
                if (script) {
                    const std::size_t open = text.find("<!--");
                    if (open != std::string_view::npos &&
                        findNoCase(text, "<script", open) != std::string_view::npos) {
                        needsTree();
                    }
                }
                readTag(lt + 2, true);
                return text;
            }
            p = lt + 2;
        }
    }

    // ---- Text -------------------------------------------------------------

    void flush() {
        if (pending_.empty()) {
            return;
        }
        // The text is taken out first (inserting it may open the body,
        // which places text again); its buffer is kept for the next.
        std::string text;
        text.swap(pending_);
        insertText(text);
        if (pending_.empty()) {
            text.clear();
            pending_.swap(text);
        }
    }

    void insertText(std::string_view text) {
        switch (mode_) {
        case Mode::BeforeHtml:
        case Mode::BeforeHead:
        case Mode::InHead:
        case Mode::AfterHead: {
            // Leading white space goes to the head; the rest starts the body.
            std::size_t start = 0;
            while (start < text.size() && isSpace(text[start])) {
                ++start;
            }
            if (start == text.size()) {
                return;
            }
            openBody(attributeless(GUMBO_TAG_BODY));
            writer_.text(text.substr(start));
            return;
        }
        case Mode::InBody:
        case Mode::InCell:
        case Mode::InCaption:
            writer_.text(text);
            return;
        case Mode::InTable:
        case Mode::InTableBody:
        case Mode::InRow:
        case Mode::InColumnGroup:
            if (!allSpace(text)) {
                needsTree(); // moved out in front of the table
            }
            writer_.text(text);
            return;
        case Mode::InSelect:
            return; // nothing of a select is shown
        case Mode::InHeadNoscript:
            if (!allSpace(text)) {
                needsTree(); // ends the noscript and the head
            }
            return;
        }
    }

    // ---- The stack of open elements -----------------------------------------

    void openBody(const ElementFacts& facts) {
        flush();
        writer_.open(facts);
        stack_.push_back({GUMBO_TAG_BODY, {}});
        bodyOpen_ = true;
        mode_ = Mode::InBody;
    }

    GumboTag current() const { return stack_.back().tag; }

    void push(const Tag& tag) {
        if (stack_.size() >= MAX_TEXT_NESTING - 2) {
            needsTree(); // the markup guard drops tags nested this deep
        }
        flush();
        writer_.open(tag.facts());
        const bool named = tag.id == GUMBO_TAG_UNKNOWN || tag.ns != GUMBO_NAMESPACE_HTML;
        stack_.push_back({tag.id, named ? asciiLowered(tag.name) : std::string()});
    }

    void pushImplied(GumboTag id) {
        Tag tag;
        tag.id = id;
        push(tag);
    }

    // An element opened and closed at once.
    void insertEmpty(const ElementFacts& facts) {
        flush();
        writer_.open(facts);
        writer_.close();
    }

    // Pops the current element. A formatting element closed by anything but
    // its own end tag (or the end of its cell) would be re-opened by the
    // parser at the next text.
    void pop(bool formattingMayClose = false) {
        if (stack_.size() <= 1) {
            needsTree(); // never pops the body
        }
        if (!formattingMayClose && isFormatting(current())) {
            needsTree();
        }
        flush();
        writer_.close();
        stack_.pop_back();
    }

    bool inScope(GumboTag tag, Scope scope) const {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (stack_[i].tag == tag) {
                return true;
            }
            if (endsScope(stack_[i].tag, scope)) {
                return false;
            }
        }
        return false;
    }

    // Pops elements up to and including the nearest `tag`.
    void popUntil(GumboTag tag, bool formattingMayClose = false) {
        while (current() != tag) {
            pop(formattingMayClose);
        }
        pop(formattingMayClose || isFormatting(tag));
    }

    void closeParagraph() {
        if (inScope(GUMBO_TAG_P, Scope::Button)) {
            popUntil(GUMBO_TAG_P);
        }
    }

    // Index of the nearest open td, th or caption (where the parser's list
    // of formatting elements starts a level of its own), or 0.
    std::size_t lastMarker() const {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (isCell(stack_[i].tag) || stack_[i].tag == GUMBO_TAG_CAPTION) {
                return i;
            }
        }
        return 0;
    }

    std::size_t openSinceMarker(GumboTag tag) const {
        std::size_t count = 0;
        for (std::size_t i = lastMarker(); i < stack_.size(); ++i) {
            count += stack_[i].tag == tag ? 1 : 0;
        }
        return count;
    }

    // Whether the end tag `tag` names the open element `open`. The parser
    // takes an end tag of a name it does not know for the end of any open
    // element of a name it does not know; where the names differ, that is
    // left to it.
    bool sameElement(const OpenElement& open, const Tag& tag) const {
        if (open.tag != tag.id) {
            return false;
        }
        if (tag.id == GUMBO_TAG_UNKNOWN && !equalsNoCase(open.name, tag.name)) {
            needsTree();
        }
        return true;
    }

    void resetMode() {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            switch (stack_[i].tag) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                mode_ = Mode::InCell;
                return;
            case GUMBO_TAG_TR:
                mode_ = Mode::InRow;
                return;
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TFOOT:
                mode_ = Mode::InTableBody;
                return;
            case GUMBO_TAG_CAPTION:
                mode_ = Mode::InCaption;
                return;
            case GUMBO_TAG_COLGROUP:
                mode_ = Mode::InColumnGroup;
                return;
            case GUMBO_TAG_TABLE:
                mode_ = Mode::InTable;
                return;
            default:
                break;
            }
        }
        mode_ = Mode::InBody;
    }

    // ---- Tree construction ----------------------------------------------

    void process(Tag& tag) {
        if (foreignDepth_ > 0) {
            inForeign(tag);
            return;
        }
        switch (mode_) {
        case Mode::BeforeHtml:
            beforeHtml(tag);
            return;
        case Mode::BeforeHead:
            beforeHead(tag);
            return;
        case Mode::InHead:
            inHead(tag);
            return;
        case Mode::AfterHead:
            afterHead(tag);
            return;
        case Mode::InBody:
            inBody(tag);
            return;
        case Mode::InTable:
            inTable(tag);
            return;
        case Mode::InTableBody:
            inTableBody(tag);
            return;
        case Mode::InRow:
            inRow(tag);
            return;
        case Mode::InCell:
            inCell(tag);
            return;
        case Mode::InCaption:
            inCaption(tag);
            return;
        case Mode::InColumnGroup:
            inColumnGroup(tag);
            return;
        case Mode::InSelect:
            inSelect(tag);
            return;
        case Mode::InHeadNoscript:
            inHeadNoscript(tag);
            return;
        }
    }

    static bool isHeadElement(GumboTag tag) {
        switch (tag) {
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_TEMPLATE:
            return true;
        default:
            return false;
        }
    }

    static bool endsHeadEarly(const Tag& tag) {
        return tag.id == GUMBO_TAG_HEAD || tag.id == GUMBO_TAG_BODY || tag.id == GUMBO_TAG_HTML ||
               tag.id == GUMBO_TAG_BR;
    }

    void beforeHtml(Tag& tag) {
        if (tag.end && !endsHeadEarly(tag)) {
            return;
        }
        mode_ = Mode::BeforeHead;
        if (!tag.end && tag.id == GUMBO_TAG_HTML) {
            return;
        }
        process(tag);
    }

    void beforeHead(Tag& tag) {
        if (tag.end && !endsHeadEarly(tag)) {
            return;
        }
        if (!tag.end && tag.id == GUMBO_TAG_HTML) {
            return;
        }
        mode_ = Mode::InHead;
        if (!tag.end && tag.id == GUMBO_TAG_HEAD) {
            return;
        }
        process(tag);
    }

    // The elements of the head, wherever they come: nothing of them is
    // shown; a title's text may name the page. True when `tag` was one.
    bool headElement(const Tag& tag) {
        if (isHeadElement(tag.id)) {
            flush(); // the element is inserted
        }
        switch (tag.id) {
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
            return true;
        case GUMBO_TAG_TITLE: {
            const std::string_view raw = rawText("title", false);
            if (!title_) {
                title_ = CollapsedTitle(decodedText(raw));
            }
            return true;
        }
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_STYLE:
            rawText(tag.name, false);
            return true;
        case GUMBO_TAG_SCRIPT:
            rawText("script", true);
            return true;
        case GUMBO_TAG_TEMPLATE:
            skipTemplate();
            return true;
        default:
            return false;
        }
    }

    void inHead(Tag& tag) {
        if (!tag.end) {
            if (tag.id == GUMBO_TAG_HTML || tag.id == GUMBO_TAG_HEAD || headElement(tag)) {
                return;
            }
            if (tag.id == GUMBO_TAG_NOSCRIPT) {
                mode_ = Mode::InHeadNoscript;
                return;
            }
        } else if (tag.id == GUMBO_TAG_HEAD) {
            mode_ = Mode::AfterHead;
            return;
        } else if (!endsHeadEarly(tag)) {
            return;
        }
        mode_ = Mode::AfterHead;
        process(tag);
    }

    // A noscript in the head holds head elements only (links to style
    // sheets, mostly).
    void inHeadNoscript(Tag& tag) {
        if (tag.end) {
            if (tag.id == GUMBO_TAG_NOSCRIPT) {
                mode_ = Mode::InHead;
            } else if (tag.id == GUMBO_TAG_BR) {
                needsTree();
            }
            return;
        }
        switch (tag.id) {
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_STYLE:
            headElement(tag);
            return;
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_NOSCRIPT:
            return;
        default:
            needsTree(); // ends the noscript and the head
        }
    }

    void afterHead(Tag& tag) {
        if (!tag.end) {
            if (tag.id == GUMBO_TAG_HTML || tag.id == GUMBO_TAG_HEAD || headElement(tag)) {
                return;
            }
            if (tag.id == GUMBO_TAG_BODY) {
                openBody(tag.facts());
                return;
            }
            if (tag.id == GUMBO_TAG_FRAMESET) {
                needsTree();
            }
        } else if (!endsHeadEarly(tag) || tag.id == GUMBO_TAG_HEAD) {
            return;
        }
        openBody(attributeless(GUMBO_TAG_BODY));
        process(tag);
    }

    void inBody(Tag& tag) {
        if (tag.end) {
            endTagInBody(tag);
        } else {
            startTagInBody(tag);
        }
    }

    void startTagInBody(Tag& tag) {
        const GumboTag id = tag.id;
        if (headElement(tag)) {
            return;
        }
        if (closesParagraph(id)) {
            closeParagraph();
            push(tag);
            return;
        }
        if (isHeading(id)) {
            closeParagraph();
            if (isHeading(current())) {
                pop();
            }
            push(tag);
            return;
        }
        if (isFormatting(id)) {
            if ((id == GUMBO_TAG_A || id == GUMBO_TAG_NOBR) && openSinceMarker(id) > 0) {
                closeOpenFormatting(id); // a link in a link ends the first
            }
            if (openSinceMarker(id) >= 3) {
                needsTree(); // the parser's list keeps no more than three alike
            }
            push(tag);
            return;
        }
        switch (id) {
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HEAD:
            return; // ignored in the body
        case GUMBO_TAG_BODY:
            if (tag.attributes > 0) {
                needsTree(); // its attributes go to the body element
            }
            return;
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TR:
            return; // table parts outside a table are ignored
        default:
            break;
        }
        if (isVoid(id)) {
            if (id == GUMBO_TAG_HR) {
                closeParagraph();
            }
            insertEmpty(tag.facts());
            return;
        }
        switch (id) {
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
            closeParagraph();
            push(tag);
            skipNewline_ = true;
            return;
        case GUMBO_TAG_FORM:
            if (formOpen_) {
                return; // a form in a form is ignored
            }
            closeParagraph();
            push(tag);
            formOpen_ = true;
            return;
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            listItem(tag);
            return;
        case GUMBO_TAG_BUTTON:
            if (inScope(GUMBO_TAG_BUTTON, Scope::Default)) {
                needsTree();
            }
            push(tag);
            return;
        case GUMBO_TAG_TABLE:
            // Whether a table closes an open p depends on the page's quirks
            // mode.
            if (inScope(GUMBO_TAG_P, Scope::Button)) {
                needsTree();
            }
            push(tag);
            mode_ = Mode::InTable;
            return;
        case GUMBO_TAG_TEXTAREA: {
            push(tag);
            const std::string text = decodedText(rawText("textarea", false));
            writer_.text(std::string_view(text).substr(text.starts_with('\n') ? 1 : 0));
            pop();
            return;
        }
        case GUMBO_TAG_XMP:
            closeParagraph();
            push(tag);
            writer_.text(rawText("xmp", false));
            pop();
            return;
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
            rawText(tag.name, false);
            return;
        case GUMBO_TAG_SVG:
            tag.ns = GUMBO_NAMESPACE_SVG;
            pushForeign(tag);
            return;
        case GUMBO_TAG_SELECT:
            push(tag);
            selectReturn_ = mode_;
            mode_ = Mode::InSelect;
            return;
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_OPTGROUP:
            if (current() == GUMBO_TAG_OPTION) {
                pop();
            }
            push(tag);
            return;
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_MARQUEE:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_IMAGE:
        case GUMBO_TAG_ISINDEX:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_RB:
        case GUMBO_TAG_RP:
        case GUMBO_TAG_RT:
        case GUMBO_TAG_RTC:
        case GUMBO_TAG_MENUITEM:
            needsTree();
        default:
            push(tag);
            return;
        }
    }

    // li closes an open li, dd and dt an open dd or dt, unless a special
    // element other than address, div and p lies in between.
    void listItem(const Tag& tag) {
        const bool li = tag.id == GUMBO_TAG_LI;
        for (std::size_t i = stack_.size(); i-- > 0;) {
            const GumboTag open = stack_[i].tag;
            if (li ? open == GUMBO_TAG_LI : (open == GUMBO_TAG_DD || open == GUMBO_TAG_DT)) {
                popUntil(open);
                break;
            }
            if (isSpecial(open) && open != GUMBO_TAG_ADDRESS && open != GUMBO_TAG_DIV &&
                open != GUMBO_TAG_P) {
                break;
            }
        }
        closeParagraph();
        push(tag);
    }

    void endTagInBody(Tag& tag) {
        const GumboTag id = tag.id;
        switch (id) {
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HTML:
            return; // what follows still goes into the body
        case GUMBO_TAG_P:
            if (!inScope(GUMBO_TAG_P, Scope::Button)) {
                insertEmpty(attributeless(GUMBO_TAG_P)); // "</p>" alone makes an empty p
                return;
            }
            popUntil(GUMBO_TAG_P);
            return;
        case GUMBO_TAG_LI:
            if (inScope(id, Scope::ListItem)) {
                popUntil(id);
            }
            return;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            if (inScope(id, Scope::Default)) {
                popUntil(id);
            }
            return;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6: {
            bool anyInScope = false;
            for (GumboTag heading : {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4,
                                     GUMBO_TAG_H5, GUMBO_TAG_H6}) {
                anyInScope = anyInScope || inScope(heading, Scope::Default);
            }
            if (anyInScope) {
                while (!isHeading(current())) {
                    pop();
                }
                pop();
            }
            return;
        }
        case GUMBO_TAG_FORM: {
            const bool formWasOpen = formOpen_;
            formOpen_ = false;
            if (!formWasOpen || !inScope(GUMBO_TAG_FORM, Scope::Default)) {
                return;
            }
            if (current() == GUMBO_TAG_FORM) {
                // The parser takes the form out without placing the text
                // read just before: it goes where the form was, with the
                // text that follows.
                writer_.close();
                stack_.pop_back();
                return;
            }
            while (current() != GUMBO_TAG_FORM) {
                if (current() != GUMBO_TAG_P && current() != GUMBO_TAG_LI &&
                    current() != GUMBO_TAG_DD && current() != GUMBO_TAG_DT &&
                    current() != GUMBO_TAG_OPTION && current() != GUMBO_TAG_OPTGROUP) {
                    needsTree(); // the form is taken out from under open elements
                }
                pop();
            }
            pop();
            return;
        }
        case GUMBO_TAG_BR:
            insertEmpty(attributeless(GUMBO_TAG_BR)); // "</br>" is a br
            return;
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_MARQUEE:
        case GUMBO_TAG_OBJECT:
            needsTree();
        case GUMBO_TAG_TEMPLATE:
            return; // no template is open: a template's content is read whole
        default:
            break;
        }
        if (isFormatting(id)) {
            formattingEnd(tag);
            return;
        }
        if (closesParagraph(id) || id == GUMBO_TAG_PRE || id == GUMBO_TAG_LISTING ||
            id == GUMBO_TAG_BUTTON) {
            if (inScope(id, Scope::Default)) {
                popUntil(id);
            }
            return;
        }
        // Any other end tag closes the nearest element of its name, unless
        // a special element comes first.
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (sameElement(stack_[i], tag)) {
                while (stack_.size() > i) {
                    pop();
                }
                return;
            }
            if (isSpecial(stack_[i].tag)) {
                return;
            }
        }
    }

    // The end tag of a formatting element closes it when nothing but
    // ordinary inline elements was opened inside it since; anything else is
    // the parser's adoption of misnested formatting.
    void formattingEnd(const Tag& tag) {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (stack_[i].tag == tag.id) {
                while (stack_.size() > i + 1) {
                    pop();
                }
                pop(true);
                return;
            }
            if (isSpecial(stack_[i].tag)) {
                break;
            }
        }
        for (const OpenElement& open : stack_) {
            if (open.tag == tag.id) {
                needsTree();
            }
        }
    }

    // Closes the open `tag` (an a or nobr) before another one opens: the
    // parser's adoption of it, for the case where only ordinary inline
    // elements were opened inside it since.
    void closeOpenFormatting(GumboTag tag) {
        std::size_t i = stack_.size();
        while (stack_[--i].tag != tag) {
            if (isSpecial(stack_[i].tag) || isFormatting(stack_[i].tag)) {
                needsTree();
            }
        }
        while (stack_.size() > i + 1) {
            pop();
        }
        pop(true);
    }

    // An svg element and what it holds: elements of its own, nested as
    // their tags say, and text. HTML tags in it, HTML inside its
    // foreignObject, desc and title, and end tags that do not close the
    // current element are the parser's to sort out.
    void pushForeign(Tag& tag) {
        push(tag);
        ++foreignDepth_;
        if (tag.selfClosing) {
            popForeign();
        }
    }

    void popForeign() {
        pop(true);
        --foreignDepth_;
    }

    void inForeign(Tag& tag) {
        if (tag.end) {
            if (!equalsNoCase(tag.name, stack_.back().name)) {
                needsTree();
            }
            popForeign();
            return;
        }
        const GumboTag current = stack_.back().tag;
        if (current == GUMBO_TAG_FOREIGNOBJECT || current == GUMBO_TAG_DESC ||
            current == GUMBO_TAG_TITLE || leavesForeignContent(tag.id)) {
            needsTree();
        }
        tag.ns = GUMBO_NAMESPACE_SVG;
        pushForeign(tag);
    }

    void inTable(Tag& tag) {
        const GumboTag id = tag.id;
        if (tag.end) {
            switch (id) {
            case GUMBO_TAG_TABLE:
                if (inScope(GUMBO_TAG_TABLE, Scope::Table)) {
                    popUntil(GUMBO_TAG_TABLE);
                    resetMode();
                }
                return;
            case GUMBO_TAG_BODY:
            case GUMBO_TAG_CAPTION:
            case GUMBO_TAG_COL:
            case GUMBO_TAG_COLGROUP:
            case GUMBO_TAG_HTML:
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_TH:
            case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TR:
            case GUMBO_TAG_TEMPLATE:
                return;
            default:
                needsTree();
            }
        }
        switch (id) {
        case GUMBO_TAG_CAPTION:
            requireCurrent(GUMBO_TAG_TABLE);
            push(tag);
            mode_ = Mode::InCaption;
            return;
        case GUMBO_TAG_COLGROUP:
            requireCurrent(GUMBO_TAG_TABLE);
            push(tag);
            mode_ = Mode::InColumnGroup;
            return;
        case GUMBO_TAG_COL:
            requireCurrent(GUMBO_TAG_TABLE);
            pushImplied(GUMBO_TAG_COLGROUP);
            mode_ = Mode::InColumnGroup;
            process(tag);
            return;
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_THEAD:
            requireCurrent(GUMBO_TAG_TABLE);
            push(tag);
            mode_ = Mode::InTableBody;
            return;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_TR:
            requireCurrent(GUMBO_TAG_TABLE);
            pushImplied(GUMBO_TAG_TBODY);
            mode_ = Mode::InTableBody;
            process(tag);
            return;
        case GUMBO_TAG_TABLE:
            // A table in a table ends the first.
            popUntil(GUMBO_TAG_TABLE);
            resetMode();
            process(tag);
            return;
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_TEMPLATE:
            headElement(tag);
            return;
        default:
            needsTree(); // moved out in front of the table
        }
    }

    void requireCurrent(GumboTag tag) const {
        if (current() != tag) {
            needsTree();
        }
    }

    void inTableBody(Tag& tag) {
        const GumboTag id = tag.id;
        if (!tag.end && id == GUMBO_TAG_TR) {
            requireSection();
            push(tag);
            mode_ = Mode::InRow;
            return;
        }
        if (!tag.end && isCell(id)) {
            requireSection();
            pushImplied(GUMBO_TAG_TR);
            mode_ = Mode::InRow;
            process(tag);
            return;
        }
        if (tag.end && isTableSection(id)) {
            if (inScope(id, Scope::Table)) {
                requireSection();
                pop();
                mode_ = Mode::InTable;
            }
            return;
        }
        if ((!tag.end && (id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COL ||
                          id == GUMBO_TAG_COLGROUP || isTableSection(id))) ||
            (tag.end && id == GUMBO_TAG_TABLE)) {
            requireSection();
            pop();
            mode_ = Mode::InTable;
            process(tag);
            return;
        }
        if (tag.end && (id == GUMBO_TAG_BODY || id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COL ||
                        id == GUMBO_TAG_COLGROUP || id == GUMBO_TAG_HTML || isCell(id) ||
                        id == GUMBO_TAG_TR)) {
            return;
        }
        inTable(tag);
    }

    void requireSection() const {
        if (!isTableSection(current())) {
            needsTree();
        }
    }

    void inRow(Tag& tag) {
        const GumboTag id = tag.id;
        if (!tag.end && isCell(id)) {
            requireCurrent(GUMBO_TAG_TR);
            push(tag);
            mode_ = Mode::InCell;
            return;
        }
        if (tag.end && id == GUMBO_TAG_TR) {
            if (inScope(GUMBO_TAG_TR, Scope::Table)) {
                requireCurrent(GUMBO_TAG_TR);
                pop();
                mode_ = Mode::InTableBody;
            }
            return;
        }
        if ((!tag.end && (id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COL ||
                          id == GUMBO_TAG_COLGROUP || isTableSection(id) || id == GUMBO_TAG_TR)) ||
            (tag.end && (id == GUMBO_TAG_TABLE || isTableSection(id)))) {
            if (tag.end && isTableSection(id) && !inScope(id, Scope::Table)) {
                return;
            }
            if (inScope(GUMBO_TAG_TR, Scope::Table)) {
                requireCurrent(GUMBO_TAG_TR);
                pop();
                mode_ = Mode::InTableBody;
                process(tag);
            }
            return;
        }
        if (tag.end && (id == GUMBO_TAG_BODY || id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COL ||
                        id == GUMBO_TAG_COLGROUP || id == GUMBO_TAG_HTML || isCell(id))) {
            return;
        }
        inTable(tag);
    }

    // Closes the open cell; the formatting elements opened in it end with
    // it.
    void closeCell() {
        while (!isCell(current())) {
            pop(true);
        }
        pop(true);
        mode_ = Mode::InRow;
    }

    void inCell(Tag& tag) {
        const GumboTag id = tag.id;
        if (tag.end && isCell(id)) {
            if (inScope(id, Scope::Table)) {
                popUntil(id, true);
                mode_ = Mode::InRow;
            }
            return;
        }
        if (!tag.end && isTablePartStart(id)) {
            if (inScope(GUMBO_TAG_TD, Scope::Table) || inScope(GUMBO_TAG_TH, Scope::Table)) {
                closeCell();
                process(tag);
            }
            return;
        }
        if (tag.end && (id == GUMBO_TAG_BODY || id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COL ||
                        id == GUMBO_TAG_COLGROUP || id == GUMBO_TAG_HTML)) {
            return;
        }
        if (tag.end && (id == GUMBO_TAG_TABLE || isTableSection(id) || id == GUMBO_TAG_TR)) {
            if (inScope(id, Scope::Table)) {
                closeCell();
                process(tag);
            }
            return;
        }
        inBody(tag);
    }

    void inCaption(Tag& tag) {
        const GumboTag id = tag.id;
        const bool closes = (tag.end && (id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_TABLE)) ||
                            (!tag.end && isTablePartStart(id));
        if (closes) {
            if (inScope(GUMBO_TAG_CAPTION, Scope::Table)) {
                popUntil(GUMBO_TAG_CAPTION, true);
                mode_ = Mode::InTable;
                if (id != GUMBO_TAG_CAPTION || !tag.end) {
                    process(tag);
                }
            }
            return;
        }
        if (tag.end &&
            (id == GUMBO_TAG_BODY || id == GUMBO_TAG_COL || id == GUMBO_TAG_COLGROUP ||
             id == GUMBO_TAG_HTML || isTableSection(id) || isCell(id) || id == GUMBO_TAG_TR)) {
            return;
        }
        inBody(tag);
    }

    void inColumnGroup(Tag& tag) {
        const GumboTag id = tag.id;
        if (!tag.end && id == GUMBO_TAG_COL) {
            insertEmpty(tag.facts());
            return;
        }
        if (!tag.end && id == GUMBO_TAG_HTML) {
            return;
        }
        if (id == GUMBO_TAG_TEMPLATE) {
            needsTree();
        }
        if (tag.end && id == GUMBO_TAG_COL) {
            return;
        }
        requireCurrent(GUMBO_TAG_COLGROUP);
        pop();
        mode_ = Mode::InTable;
        if (!(tag.end && id == GUMBO_TAG_COLGROUP)) {
            process(tag);
        }
    }

    // Inside a select only options and option groups are read; nothing of
    // them is shown.
    void inSelect(Tag& tag) {
        const GumboTag id = tag.id;
        if (id == GUMBO_TAG_OPTION || id == GUMBO_TAG_OPTGROUP) {
            return;
        }
        if (tag.end && id == GUMBO_TAG_SELECT) {
            while (current() != GUMBO_TAG_SELECT) {
                pop();
            }
            pop();
            mode_ = selectReturn_;
            return;
        }
        needsTree();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    Mode mode_ = Mode::BeforeHtml;
    Mode selectReturn_ = Mode::InBody;
    RenderedTextWriter writer_;
    std::vector<OpenElement> stack_; // the body and the elements open in it
    std::string pending_;            // text read and not yet inserted
    bool bodyOpen_ = false;
    bool formOpen_ = false;
    std::size_t foreignDepth_ = 0; // svg elements open at the top of the stack
    bool skipNewline_ = false;     // a line feed right after a pre start tag is dropped
    std::optional<std::string> title_;
};

// `html` with CR LF and lone CR read as LF, as the parser reads them.
std::string_view normalizedNewlines(std::string_view html, std::string& storage) {
    if (html.find('\r') == std::string_view::npos) {
        return html;
    }
    storage.reserve(html.size());
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '\r') {
            storage += '\n';
            if (i + 1 < html.size() && html[i + 1] == '\n') {
                ++i;
            }
        } else {
            storage += html[i];
        }
    }
    return storage;
}

// The first position at or after `from` whose byte is not printable ASCII
// (0x20 to 0x7E), or the size of `text`: sixteen bytes at a time where the
// machine has SSE2.
std::size_t printableAsciiRun(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (i + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Signed: bytes of 0x80 and up count as below the blank too.
        const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, del));
        const int mask = _mm_movemask_epi8(odd);
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        i += 16;
    }
#endif
    while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) {
        ++i;
    }
    return i;
}

// Whether `html` holds a character that the parser shows as U+FFFD: a
// control character other than white space (C0 and C1, DEL) or a
// noncharacter (U+FDD0 to U+FDEF, and the last two of every plane).
bool hasReplacedCharacters(std::string_view html) {
    const auto byte = [&](std::size_t i) {
        return i < html.size() ? static_cast<unsigned char>(html[i]) : 0u;
    };
    for (std::size_t i = 0; i < html.size(); ++i) {
        i = printableAsciiRun(html, i);
        if (i >= html.size()) {
            break;
        }
        const unsigned char b = static_cast<unsigned char>(html[i]);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r') {
            return true;
        }
        if (b == 0x7F || (b == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F)) {
            return true;
        }
        if (b == 0xEF && ((byte(i + 1) == 0xB7 && byte(i + 2) >= 0x90 && byte(i + 2) <= 0xAF) ||
                          (byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE))) {
            return true;
        }
        if (b >= 0xF0 && (byte(i + 1) & 0x0F) == 0x0F && byte(i + 2) == 0xBF &&
            byte(i + 3) >= 0xBE) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<DirectText> DirectPageText(std::string_view utf8Html) {
    if (hasReplacedCharacters(utf8Html)) {
        return std::nullopt;
    }
    std::string storage;
    const std::string_view html = normalizedNewlines(utf8Html, storage);
    try {
        return DirectReader(html).read();
    } catch (const NeedsTree&) {
        return std::nullopt;
    }
}

} // namespace lumetta

/*
 * Rewrites an HTML page as an XHTML document for a book. PageToXhtml guards and parses the markup,
 * gathers style sheets and style elements for the head, then lets Writer append the body to one
 * string; when guarding or parsing fails, the text is written as bare paragraphs instead. For an
 * element of the body, ruleOf decides whether and under which name it is written, and the Context
 * handed down the recursion then adjusts that name to what the parent may hold. Links go through
 * the caller's resolver, and ids through a set kept in the result, which leaves out repeats.
 */
#include "book/epub/epub_xhtml_writer.h"

#include "book/epub/epub_css_links.h"
#include "book/epub/epub_xml_text.h"
#include "book/text/text_html_document.h"
#include "book/text/text_markup_guard.h"
#include "book/text/text_plain_extraction.h"

#include <gumbo.h>

#include <algorithm>
#include <vector>

namespace lumetta {
namespace {

// Deepest element nesting written; the markup guard keeps pages far below
// it, this only bounds the writer's recursion for a tree built otherwise.
constexpr int MAX_WRITTEN_NESTING = 1024;

// What becomes of an element of the page.
enum class Fate {
    Keep,   // written, under its (possibly new) name
    Unwrap, // its content is written in its place
    Drop,   // left out with all it holds
};

// `name` points to a string literal or to Gumbo's static tag names, so it can be kept without a
// copy. It is null for Unwrap and Drop.
struct ElementRule {
    Fate fate;
    const char* name; // the name written (Keep)
};

// The name returned is a first choice: element() can still replace it or leave the element out,
// depending on the context. A tag without a case is dropped with its content, so a new tag has to
// be listed here, and in isPhrasingName as well if it is inline, since otherwise it turns into a
// span inside a paragraph.
ElementRule ruleOf(GumboTag tag) {
    switch (tag) {
    // Written as they are.
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RUBY:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_U:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
        return {Fate::Keep, gumbo_normalized_tagname(tag)};
    // Obsolete or loosely used elements: their plain counterparts. Elements
    // whose content model is strict (figure, details, fieldset, address,
    // time, data, bdo) become plain blocks and spans so that whatever the
    // page put into them stays valid.
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_MULTICOL:
        return {Fate::Keep, "div"};
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BLINK:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_LABEL:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_RB:
    case GUMBO_TAG_RTC:
    case GUMBO_TAG_OUTPUT:
    case GUMBO_TAG_METER:
    case GUMBO_TAG_PROGRESS:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_TIME:
        return {Fate::Keep, "span"};
    case GUMBO_TAG_TT:
        return {Fate::Keep, "code"};
    case GUMBO_TAG_STRIKE:
        return {Fate::Keep, "s"};
    case GUMBO_TAG_ACRONYM:
        return {Fate::Keep, "abbr"};
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_MENU:
        return {Fate::Keep, "ul"};
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return {Fate::Keep, "pre"};
    // Wrappers whose content is what a reader without scripts or plug-ins
    // sees.
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_MAP:
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_UNKNOWN:
        // GUMBO_TAG_UNKNOWN is an exception within this group: element() gives it a div or span
        // instead of writing its bare content.
        return {Fate::Unwrap, nullptr};
    default:
        // Scripts, styles (moved to the head), frames, objects, form
        // controls, media, canvas, head elements, svg and math.
        return {Fate::Drop, nullptr};
    }
}

// Expects the name to be written, not the page's tag, so a font element is looked up as "span". A
// name found here may stand in phrasing content, and through holdsPhrasingOnly its own content is
// limited in the same way.
bool isPhrasingName(std::string_view name) {
    static constexpr std::string_view PHRASING[] = {
        "a",    "abbr",  "b",    "bdi",    "br",   "cite", "code", "del", "dfn",  "em",
        "i",    "img",   "ins",  "kbd",    "mark", "q",    "rp",   "rt",  "ruby", "s",
        "samp", "small", "span", "strong", "sub",  "sup",  "u",    "var", "wbr"};
    return std::find(std::begin(PHRASING), std::end(PHRASING), name) != std::end(PHRASING);
}

// Elements whose content is phrasing content only.
bool holdsPhrasingOnly(std::string_view name) {
    static constexpr std::string_view NAMES[] = {"p",  "h1", "h2",  "h3", "h4",
                                                 "h5", "h6", "pre", "dt"};
    // This test has to come first, because the three names are also in the phrasing list and would
    // get true below. With false, writeElement hands on the parent's context: an a in a div may
    // hold a div, one in a p may not.
    if (name == "a" || name == "del" || name == "ins") {
        return false; // transparent: their parent decides
    }
    return isPhrasingName(name) ||
           std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES);
}

// What the element being written into may hold. writeElement picks it from the parent and hands it
// to the children. Phrasing stays in force for all descendants, so a ul inside an h1 becomes a
// span, and so do its items.
enum class Context {
    Flow,     // any content
    Phrasing, // phrasing content only
    List,     // the children of ul and ol
    Terms,    // the children of dl
    Table,    // the children of table, its row groups, rows and column groups
};

// GumboVector stores untyped pointers and serves attribute lists too, so `children` must be a list
// of nodes and `i` below its length.
const GumboNode* child(const GumboVector& children, unsigned i) {
    return static_cast<const GumboNode*>(children.data[i]);
}

// A missing attribute and an empty one both give an empty view; callers that need to tell them
// apart ask gumbo_get_attribute. The view points into the parse tree and must not outlive it.
std::string_view attributeOf(const GumboNode* node, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute == nullptr ? std::string_view() : std::string_view(attribute->value);
}

// Empty text counts as blank. A no-break space does not, so it is handled as content and can open
// a wrapper in listChildren or termChildren.
bool isBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    });
}

// Changes only A to Z, so the result does not depend on the locale and multi-byte UTF-8 characters
// stay intact.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The limit of 9 digits is what lets callers use std::stoi: 999999999 fits an int, while ten
// digits could be out of range and throw. Empty text is refused because std::stoi throws on that
// too.
bool isDigits(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts "5" and "-5" but not "+5". A lone "-" leaves an empty rest, which isDigits refuses.
bool isInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    return isDigits(text);
}

// A language tag as a lang attribute takes it: letters, digits and "-"
// in subtags of one to eight characters, the first of letters.
bool isLanguageTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 64) {
        return false;
    }
    std::size_t start = 0;
    bool first = true;
    // The test is <= so that a trailing hyphen is caught: for "en-" start becomes 3, the size of
    // the tag, and the empty part is refused. For "en" start also becomes 3, but that is past the
    // size of 2 and ends the loop.
    while (start <= tag.size()) {
        std::size_t end = tag.find('-', start);
        if (end == std::string_view::npos) {
            end = tag.size();
        }
        const std::string_view part = tag.substr(start, end - start);
        if (part.empty() || part.size() > 8) {
            return false;
        }
        for (char c : part) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            // Digits are accepted from the second subtag on, so "es-419" passes and "4a-es" does
            // not.
            if (!(letter || (digit && !first))) {
                return false;
            }
        }
        first = false;
        start = end + 1;
    }
    return true;
}

// A length as a presentational attribute gives it ("80", "50%"), as CSS.
std::string cssLength(std::string_view value) {
    // "80" gives "80px" and " 50% " gives "50%". "2*", "1.5" and "80px" give an empty string,
    // which the caller takes as no width.
    const std::string text = trimmed(value);
    if (isDigits(text)) {
        return text + "px";
    }
    if (text.size() > 1 && text.back() == '%' && isDigits(text.substr(0, text.size() - 1))) {
        return text;
    }
    return {};
}

// A color as a presentational attribute gives it: a name or "#" and hex
// digits; anything else is not written.
std::string cssColor(std::string_view value) {
    const std::string text = trimmed(value);
    if (text.empty() || text.size() > 32) {
        return {};
    }
    const bool hex = text[0] == '#';
    // Names and hex digits get the same test, letters and digits only. A space, a semicolon or a
    // parenthesis empties the result, so a value cannot end its own declaration and begin another
    // in the style it is put into.
    for (std::size_t i = hex ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok) {
            return {};
        }
    }
    return text;
}

// Writes the body of one page into a buffer and also gathers the style markup for the head. The
// resolver and the id set are borrowed and must outlive the writer. The recursion runs from
// children() through write(), element() and writeElement() back to children(), one level deeper
// each time, while tableParent_ and listParent_ tell an element what it stands in.
class Writer {
public:
    Writer(XhtmlLinkResolver& links, std::set<std::string>& ids) : links_(links), ids_(ids) {}

    // Lists and definition lists have loops of their own, because stray content has to be grouped
    // with its siblings there; in the other contexts a child can be written without looking at its
    // neighbors. Elements and templates keep their children in v.element, the document node in
    // v.document.
    void children(const GumboNode* node, Context context, int depth) {
        const GumboVector& nodes =
            node->type == GUMBO_NODE_TEMPLATE || node->type == GUMBO_NODE_ELEMENT
                ? node->v.element.children
                : node->v.document.children;
        switch (context) {
        case Context::List:
            listChildren(nodes, depth);
            return;
        case Context::Terms:
            termChildren(nodes, depth);
            return;
        default:
            for (unsigned i = 0; i < nodes.length; ++i) {
                write(child(nodes, i), context, depth);
            }
        }
    }

    // Appends the style elements found anywhere in the tree to `styles`,
    // their references resolved.
    void collectStyles(const GumboNode* node, std::string& styles, int depth) {
        // A template node has a type of its own, so style elements inside a template are not
        // gathered.
        if (node->type != GUMBO_NODE_ELEMENT || depth > MAX_WRITTEN_NESTING) {
            return;
        }
        const GumboVector& nodes = node->v.element.children;
        if (node->v.element.tag == GUMBO_TAG_STYLE &&
            node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            std::string css;
            for (unsigned i = 0; i < nodes.length; ++i) {
                if (child(nodes, i)->type == GUMBO_NODE_TEXT) {
                    css += child(nodes, i)->v.text.text;
                }
            }
            styles += "<style>";
            // XHTML parses the content of a style element like other text, so characters such as
            // "<" and "&" have to be escaped, unlike in HTML. The references are rewritten before
            // that, so the resolver gets them as the CSS spells them.
            AppendXmlText(styles, rewriteCss(css));
            styles += "</style>\n";
            return;
        }
        for (unsigned i = 0; i < nodes.length; ++i) {
            collectStyles(child(nodes, i), styles, depth + 1);
        }
    }

    // The style sheet links of the head, resolved.
    void collectStyleSheets(const GumboNode* head, std::string& out) {
        const GumboVector& nodes = head->v.element.children;
        for (unsigned i = 0; i < nodes.length; ++i) {
            const GumboNode* node = child(nodes, i);
            if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_LINK) {
                continue;
            }
            // The whole value has to match: " StyleSheet " is accepted, "alternate stylesheet" is
            // not.
            if (lowerAscii(trimmed(attributeOf(node, "rel"))) != "stylesheet") {
                continue;
            }
            // A sheet for which the resolver gives no target is left out, so the head gets no link
            // that leads nowhere.
            if (std::optional<std::string> href = links_.resourceLink(attributeOf(node, "href"))) {
                out += "<link rel=\"stylesheet\" type=\"text/css\" href=\"";
                AppendXmlText(out, *href, true);
                out += "\"/>\n";
            }
        }
    }

    // Serves style elements and style attributes alike, with the same resolver call that images
    // and linked sheets use.
    std::string rewriteCss(std::string_view css) {
        return RewriteCssLinks(
            css, [this](std::string_view reference) { return links_.resourceLink(reference); });
    }

    // Gives access to the writer's own buffer, so text appended by the caller and text appended by
    // the methods follow each other in the order of the calls.
    std::string& out() { return out_; }

    // Writes an id once per page; an id already written is left out.
    void idAttribute(std::string_view value) {
        const std::string id = XmlIdOf(value);
        // The insert both tests for a repeat and records the id in the caller's set. When two
        // elements ask for "top", the first one written gets it and the second has no id.
        if (id.empty() || !ids_.insert(id).second) {
            return;
        }
        out_ += " id=\"";
        out_ += id;
        out_ += '"';
    }

private:
    void write(const GumboNode* node, Context context, int depth) {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            // Text, CDATA and whitespace nodes all keep their characters in the v.text member of
            // the node's union.
            text(node->v.text.text, context);
            return;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            element(node, context, depth);
            return;
        default:
            return; // comments and the document node
        }
    }

    void text(std::string_view value, Context context) {
        // Blank text passes in every context, which keeps the page's line breaks between rows and
        // cells.
        if ((context == Context::Table || context == Context::List || context == Context::Terms) &&
            !isBlankText(value)) {
            return; // only reached for text the list wrappers did not take
        }
        AppendXmlText(out_, value);
    }

    // True when `node` writes nothing at all (dropped elements and comments).
    static bool writesNothing(const GumboNode* node) {
        if (node->type == GUMBO_NODE_COMMENT) {
            return true;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
            return false;
        }
        // The two list loops skip a node for which this is true, so the test has to agree with the
        // reasons for which element() drops a tag. Without the skip, a script between two items
        // would open an empty item.
        return node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML ||
               ruleOf(node->v.element.tag).fate == Fate::Drop;
    }

    static bool isElement(const GumboNode* node, GumboTag tag) {
        // The namespace is part of the test because an element inside svg or math can carry the
        // same tag value as an HTML one.
        return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
               node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    }

    static bool isBlankNode(const GumboNode* node) {
        return node->type == GUMBO_NODE_WHITESPACE ||
               (node->type == GUMBO_NODE_TEXT && isBlankText(node->v.text.text));
    }

    // The children of a list: list items as they are, every run of other
    // content wrapped in a list item of its own.
    void listChildren(const GumboVector& nodes, int depth) {
        // Set while an item opened by this method, not one of the page, still lacks its end tag.
        // For the text "a", a b element and then an li, the first two share one wrapper, which is
        // closed before the li is written.
        bool open = false;
        for (unsigned i = 0; i < nodes.length; ++i) {
            const GumboNode* node = child(nodes, i);
            if (writesNothing(node)) {
                continue;
            }
            if (isElement(node, GUMBO_TAG_LI)) {
                if (open) {
                    out_ += "</li>";
                    open = false;
                }
                element(node, Context::List, depth);
                continue;
            }
            // Blank text does not open a wrapper, or the line break between two items would become
            // an empty item. Inside an open wrapper it belongs to the run and is written at the
            // end of the loop.
            if (!open && isBlankNode(node)) {
                AppendXmlText(out_, node->v.text.text);
                continue;
            }
            if (!open) {
                out_ += "<li>";
                open = true;
            }
            // The wrapper is an ordinary item, so its content is Flow. A list placed directly in a
            // list is thus written whole inside the wrapper.
            write(node, Context::Flow, depth);
        }
        if (open) {
            out_ += "</li>";
        }
    }

    // The children of a definition list: groups of terms followed by
    // descriptions. Other content becomes a description; a description
    // without a term before it gets an empty term, a term left without a
    // description an empty description.
    void termChildren(const GumboVector& nodes, int depth) {
        enum class Last { Nothing, Term, Description };
        // The kind of the part written last. Wrapped content counts as a description, so a dt,
        // some text and a dd give one term with two descriptions.
        Last last = Last::Nothing;
        bool open = false; // a description wrapping other content is open
        for (unsigned i = 0; i < nodes.length; ++i) {
            const GumboNode* node = child(nodes, i);
            if (writesNothing(node)) {
                continue;
            }
            const bool term = isElement(node, GUMBO_TAG_DT);
            const bool description = isElement(node, GUMBO_TAG_DD);
            if (term || description) {
                if (open) {
                    out_ += "</dd>";
                    open = false;
                }
                // An empty term can be needed only at the very start: once a part has been
                // written, some term already stands before it.
                if (description && last == Last::Nothing) {
                    out_ += "<dt></dt>";
                }
                element(node, Context::Terms, depth);
                last = term ? Last::Term : Last::Description;
                continue;
            }
            if (!open && isBlankNode(node)) {
                AppendXmlText(out_, node->v.text.text);
                continue;
            }
            if (!open) {
                if (last == Last::Nothing) {
                    out_ += "<dt></dt>";
                }
                out_ += "<dd>";
                open = true;
                last = Last::Description;
            }
            write(node, Context::Flow, depth);
        }
        // While a wrapper is open `last` is Description, so a list needs at most one of these two
        // endings.
        if (open) {
            out_ += "</dd>";
        } else if (last == Last::Term) {
            out_ += "<dd></dd>";
        }
    }

    // `parent` is a written name, not a tag of the page. writeElement sets Context::Table for the
    // three names tested here and for thead, tbody and tfoot, which is why the last line can serve
    // as the rule for those three.
    static bool allowedInTable(std::string_view parent, std::string_view name) {
        if (parent == "table") {
            return name == "caption" || name == "colgroup" || name == "thead" || name == "tbody" ||
                   name == "tfoot" || name == "tr";
        }
        if (parent == "tr") {
            return name == "td" || name == "th";
        }
        if (parent == "colgroup") {
            return name == "col";
        }
        return name == "tr"; // thead, tbody, tfoot
    }

    // Decides what is written for one element, first by its tag and then by where it stands. The
    // depth test ends the recursion, since the ways down from here lead through children() with
    // the depth raised by one.
    void element(const GumboNode* node, Context context, int depth) {
        const GumboElement& e = node->v.element;
        // An a inside svg has the same tag value as an HTML a, so ruleOf can be asked only after
        // the namespace is known.
        if (e.tag_namespace != GUMBO_NAMESPACE_HTML || depth > MAX_WRITTEN_NESTING) {
            return;
        }
        const ElementRule rule = ruleOf(e.tag);
        if (rule.fate == Fate::Drop) {
            return;
        }
        if (rule.fate == Fate::Unwrap) {
            if (context == Context::Table) {
                return; // nothing but table parts stands in a table
            }
            // An element with a name Gumbo does not know still gets one of its own, so that its
            // id, class and style are kept along with its content.
            if (e.tag == GUMBO_TAG_UNKNOWN && context != Context::Phrasing) {
                writeElement(node, "div", context, depth);
            } else if (e.tag == GUMBO_TAG_UNKNOWN) {
                writeElement(node, "span", context, depth);
            } else {
                // The children are written as if they stood in the parent. The depth grows all the
                // same, because the calls nest even where no tag is written.
                children(node, context == Context::Table ? Context::Flow : context, depth + 1);
            }
            return;
        }
        std::string_view name = rule.name;
        // Phrasing is tested before the list and table cases, so an li or tr below a heading
        // becomes a span and not a div.
        if (context == Context::Phrasing && !isPhrasingName(name)) {
            // A rule has no content to save, so nothing takes its place.
            if (name == "hr") {
                return;
            }
            name = "span";
        } else if (name == "li" && context != Context::List) {
            name = "div";
        } else if ((name == "dt" || name == "dd") && context != Context::Terms) {
            name = "div";
        } else if (name == "caption" || name == "colgroup" || name == "col" || name == "thead" ||
                   name == "tbody" || name == "tfoot" || name == "tr" || name == "td" ||
                   name == "th") {
            if (context != Context::Table) {
                // Table parts outside a table: col and colgroup carry no text and are left out,
                // while the others keep their content in a div. The empty name is just the signal
                // to leave.
                name = name == "col" || name == "colgroup" ? std::string_view() : "div";
                if (name.empty()) {
                    return;
                }
            }
        }
        // tableParent_ is still the parent's name at this point, and `name` is already the
        // adjusted one. In a tr, a td passes and a div is left out with its content.
        if (context == Context::Table && !allowedInTable(tableParent_, name)) {
            return;
        }
        writeElement(node, name, context, depth);
    }

    // `name` is what gets written, while `node` supplies the attributes and children, so the two
    // can differ: a center element arrives with the name "div". `context` is the one the element
    // stands in, not the one for its children.
    void writeElement(const GumboNode* node, std::string_view name, Context context, int depth) {
        if (name == "img") {
            image(node);
            return;
        }
        out_ += '<';
        out_ += name;
        attributes(node, name);
        // These have no content, and XML needs them closed within the tag itself. An img is also
        // void but has returned above.
        const bool isVoid = name == "br" || name == "hr" || name == "wbr" || name == "col";
        if (isVoid) {
            out_ += "/>";
            return;
        }
        out_ += '>';

        Context inner = Context::Flow;
        // An inherited Phrasing outranks the element's own name, because a span in a heading is
        // still bound by the heading. Names without a case here, such as div, li, dd and td, keep
        // Flow.
        if (context == Context::Phrasing || holdsPhrasingOnly(name)) {
            inner = Context::Phrasing;
        } else if (name == "a" || name == "del" || name == "ins") {
            // These elements take over the surrounding context, but the list and table contexts
            // concern direct children only and so turn into Flow.
            inner = context == Context::Table ? Context::Flow : context;
            if (inner == Context::List || inner == Context::Terms) {
                inner = Context::Flow;
            }
        } else if (name == "ul" || name == "ol") {
            inner = Context::List;
        } else if (name == "dl") {
            inner = Context::Terms;
        } else if (name == "table" || name == "thead" || name == "tbody" || name == "tfoot" ||
                   name == "tr" || name == "colgroup") {
            inner = Context::Table;
        }
        // Both notes are put back after the children, so the next sibling finds them unchanged.
        // tableParent_ changes with each element that has content, listParent_ only with a list:
        // when the first item of an ol holds a ul, the second item sees "ol" again.
        const std::string savedParent = tableParent_;
        tableParent_ = std::string(name);
        const std::string_view savedList = listParent_;
        if (name == "ul" || name == "ol") {
            // listParent_ is a view, so it is given a literal, which stays valid however long the
            // view is kept.
            listParent_ = name == "ol" ? "ol" : "ul";
        }
        children(node, inner, depth + 1);
        listParent_ = savedList;
        tableParent_ = savedParent;
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    void image(const GumboNode* node) {
        const std::string alt(attributeOf(node, "alt"));
        std::optional<std::string> source = links_.resourceLink(attributeOf(node, "src"));
        // Without a target for the picture its alt text takes its place in the flow, or nothing if
        // there is none.
        if (!source) {
            AppendXmlText(out_, alt);
            return;
        }
        out_ += "<img src=\"";
        AppendXmlText(out_, *source, true);
        // Written even when the page gives no alt, in which case it is empty.
        out_ += "\" alt=\"";
        AppendXmlText(out_, alt, true);
        out_ += '"';
        for (const char* size : {"width", "height"}) {
            const std::string value = trimmed(attributeOf(node, size));
            // These attributes take a plain number of pixels, so "50%" and "120px" are left out.
            if (isDigits(value)) {
                out_ += ' ';
                out_ += size;
                out_ += "=\"" + value + '"';
            }
        }
        globalAttributes(node, "img");
        out_ += "/>";
    }

    // Goes by the written name, so a td that has become a div loses its colspan. An attribute
    // reaches the output only if one of these methods names it; an onclick, for example, stays
    // behind.
    void attributes(const GumboNode* node, std::string_view name) {
        if (name == "a") {
            const std::string_view href = attributeOf(node, "href");
            // An empty href is a link to the page itself and goes to the resolver, while an a
            // without href, a mere anchor, does not. If the resolver gives no target, the a is
            // written without href and keeps its content.
            if (!href.empty() || gumbo_get_attribute(&node->v.element.attributes, "href")) {
                if (std::optional<std::string> target = links_.pageLink(href)) {
                    out_ += " href=\"";
                    AppendXmlText(out_, *target, true);
                    out_ += '"';
                }
            }
        }
        if (name == "td" || name == "th") {
            const std::string colspan = trimmed(attributeOf(node, "colspan"));
            // isDigits has to be asked first, because it keeps std::stoi from throwing. Zero is
            // refused here but accepted for rowspan, where HTML reads it as "to the end of the row
            // group".
            if (isDigits(colspan) && std::stoi(colspan) >= 1 && std::stoi(colspan) <= 1000) {
                out_ += " colspan=\"" + colspan + '"';
            }
            const std::string rowspan = trimmed(attributeOf(node, "rowspan"));
            if (isDigits(rowspan) && std::stoi(rowspan) <= 65534) {
                out_ += " rowspan=\"" + rowspan + '"';
            }
        }
        if (name == "th") {
            const std::string scope = lowerAscii(trimmed(attributeOf(node, "scope")));
            if (scope == "row" || scope == "col" || scope == "rowgroup" || scope == "colgroup") {
                out_ += " scope=\"" + scope + '"';
            }
        }
        if (name == "ol") {
            const std::string start = trimmed(attributeOf(node, "start"));
            if (isInteger(start)) {
                out_ += " start=\"" + start + '"';
            }
            const std::string type = trimmed(attributeOf(node, "type"));
            // Compared without lowercasing, unlike scope, because "a" and "A" are different
            // numberings.
            if (type == "1" || type == "a" || type == "A" || type == "i" || type == "I") {
                out_ += " type=\"" + type + '"';
            }
        }
        // A value has a meaning only in a numbered list, and Context::List does not tell ol from
        // ul, hence listParent_.
        if (name == "li" && listParent_ == "ol") {
            const std::string value = trimmed(attributeOf(node, "value"));
            if (isInteger(value)) {
                out_ += " value=\"" + value + '"';
            }
        }
        if (name == "col" || name == "colgroup") {
            const std::string span = trimmed(attributeOf(node, "span"));
            if (isDigits(span) && std::stoi(span) >= 1 && std::stoi(span) <= 1000) {
                out_ += " span=\"" + span + '"';
            }
        }
        globalAttributes(node, name);
    }

    // id, class, title, lang, dir and style, with the presentational
    // attributes of the element folded into the style.
    void globalAttributes(const GumboNode* node, std::string_view name) {
        const GumboVector& attributes = node->v.element.attributes;
        std::string_view id = attributeOf(node, "id");
        // Older pages mark a link target with the name of an a element. Taking it as the id keeps
        // the target, and a real id has precedence.
        if (id.empty() && name == "a") {
            id = attributeOf(node, "name");
        }
        if (!id.empty()) {
            idAttribute(id);
        }
        for (const char* plain : {"class", "title"}) {
            if (const GumboAttribute* a = gumbo_get_attribute(&attributes, plain)) {
                out_ += ' ';
                out_ += plain;
                out_ += "=\"";
                AppendXmlText(out_, a->value, true);
                out_ += '"';
            }
        }
        const std::string lang = trimmed(attributeOf(node, "lang"));
        if (isLanguageTag(lang)) {
            // HTML reads lang and XML reads xml:lang, and the two must agree. The value needs no
            // escaping, as isLanguageTag lets only letters, digits and hyphens through.
            out_ += " lang=\"" + lang + "\" xml:lang=\"" + lang + '"';
        }
        const std::string dir = lowerAscii(trimmed(attributeOf(node, "dir")));
        if (dir == "ltr" || dir == "rtl" || dir == "auto") {
            out_ += " dir=\"" + dir + '"';
        }
        // The page's own style comes after the presentational part, so it wins where both set one
        // property: with align "left" and a style of "text-align: right", the text stands right.
        std::string style = presentationalStyle(node, name);
        if (const GumboAttribute* a = gumbo_get_attribute(&attributes, "style")) {
            style += rewriteCss(a->value);
        }
        if (!trimmed(style).empty()) {
            out_ += " style=\"";
            AppendXmlText(out_, style, true);
            out_ += '"';
        }
    }

    // Each declaration ends in "; ", so that the parts and the page's own style can simply be
    // joined. `name` is the written name and e.tag the page's tag; a center or font element can be
    // recognized only by the latter, since it is written under another name.
    std::string presentationalStyle(const GumboNode* node, std::string_view name) {
        std::string style;
        const GumboElement& e = node->v.element;
        const std::string align = lowerAscii(trimmed(attributeOf(node, "align")));
        // On an img or a table, align places the box itself and not the text inside it, so
        // text-align would change the meaning.
        if ((align == "left" || align == "right" || align == "center" || align == "justify") &&
            name != "img" && e.tag != GUMBO_TAG_TABLE) {
            style += "text-align: " + align + "; ";
        }
        if (e.tag == GUMBO_TAG_CENTER) {
            style += "text-align: center; ";
        }
        const std::string valign = lowerAscii(trimmed(attributeOf(node, "valign")));
        if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline") {
            style += "vertical-align: " + valign + "; ";
        }
        // image() writes the width of an img as an attribute, so it is not repeated here.
        if (name != "img") {
            const std::string width = cssLength(attributeOf(node, "width"));
            if (!width.empty()) {
                style += "width: " + width + "; ";
            }
        }
        const std::string background = cssColor(attributeOf(node, "bgcolor"));
        if (!background.empty()) {
            style += "background-color: " + background + "; ";
        }
        if (e.tag == GUMBO_TAG_FONT) {
            const std::string color = cssColor(attributeOf(node, "color"));
            if (!color.empty()) {
                style += "color: " + color + "; ";
            }
        }
        if (gumbo_get_attribute(&e.attributes, "nowrap") != nullptr &&
            (e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH)) {
            style += "white-space: nowrap; ";
        }
        return style;
    }

    XhtmlLinkResolver& links_;
    // Ids written so far. The set belongs to the caller, who reads it once the page is done.
    std::set<std::string>& ids_;
    std::string out_;
    // Written name of the element whose children are being written, empty at the top of the body.
    std::string tableParent_;
    // "ol" or "ul" for the nearest list around the current element, empty outside lists.
    std::string_view listParent_;
};

// Finds the first match among the direct children, or null. `parent` may be null but must
// otherwise be an element, because v.element is read without a check.
const GumboNode* childElement(const GumboNode* parent, GumboTag tag) {
    if (parent == nullptr) {
        return nullptr;
    }
    const GumboVector& nodes = parent->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i) {
        const GumboNode* node = child(nodes, i);
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag) {
            return node;
        }
    }
    return nullptr;
}

// The frames of a frameset page, in tree order.
void collectFrames(const GumboNode* node, std::vector<std::string>& sources, int depth) {
    if (node->type != GUMBO_NODE_ELEMENT || depth > MAX_WRITTEN_NESTING) {
        return;
    }
    if (node->v.element.tag == GUMBO_TAG_FRAME || node->v.element.tag == GUMBO_TAG_IFRAME) {
        // The address is kept as the page spells it, since PageToXhtml both resolves it and shows
        // it as the text of the link.
        const std::string_view source = attributeOf(node, "src");
        if (!source.empty()) {
            sources.emplace_back(source);
        }
    }
    const GumboVector& nodes = node->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i) {
        collectFrames(child(nodes, i), sources, depth + 1);
    }
}

// `headExtra` is inserted as it is and so has to be finished XML, while `language` and `title` are
// escaped here. With an empty language both language attributes are left out.
std::string documentStart(std::string_view language, std::string_view title,
                          std::string_view headExtra) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
    if (!language.empty()) {
        out +=
            " lang=\"" + XmlText(language, true) + "\" xml:lang=\"" + XmlText(language, true) + '"';
    }
    out += ">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>";
    AppendXmlText(out, title);
    out += "</title>\n";
    out += headExtra;
    out += "</head>\n";
    return out;
}

// A page read without its element tree: its title as a heading, its text
// as paragraphs.
XhtmlPage plainPage(std::string_view utf8Html, std::string_view title, std::string_view language) {
    // Works on the page as it came, because this path is also taken when guarding has produced no
    // text. The result has no links or pictures, and its id set stays empty.
    PlainPageText plain = PlainTextOfPage(utf8Html);
    const std::string shown = plain.title.empty() ? std::string(title) : plain.title;
    XhtmlPage page;
    page.xhtml = documentStart(language, shown, {});
    page.xhtml += "<body>\n<h1>";
    AppendXmlText(page.xhtml, shown);
    page.xhtml += "</h1>\n";
    // Each line becomes a paragraph and blank ones are skipped: a, an empty line and b give two
    // paragraphs. After the last line start lies past the end, which stops the loop.
    std::size_t start = 0;
    while (start < plain.text.size()) {
        std::size_t end = plain.text.find('\n', start);
        if (end == std::string::npos) {
            end = plain.text.size();
        }
        const std::string line = trimmed(std::string_view(plain.text).substr(start, end - start));
        if (!line.empty()) {
            page.xhtml += "<p>";
            AppendXmlText(page.xhtml, line);
            page.xhtml += "</p>\n";
        }
        start = end + 1;
    }
    page.xhtml += "</body>\n</html>\n";
    return page;
}

} // namespace

// A refused or unparsable page is not reported to the caller but answered with plainPage. `title`
// is used when the page has none of its own, and `language` when the root carries no valid tag or
// the tree is not used.
XhtmlPage PageToXhtml(std::string_view utf8Html, std::string_view title, std::string_view language,
                      XhtmlLinkResolver& links) {
    const std::optional<std::string> guarded = GuardMarkup(utf8Html);
    if (!guarded) {
        return plainPage(utf8Html, title, language);
    }
    const TextHtmlDocument document(*guarded, ParseBudgetForPage(guarded->size()));
    const GumboNode* root = document.root();
    if (!document.parsed() || root == nullptr || root->type != GUMBO_NODE_ELEMENT) {
        return plainPage(utf8Html, title, language);
    }
    XhtmlPage page;
    // The writer fills page.ids while it writes, so `page` has to exist before it and stay in
    // place until the body is done.
    Writer writer(links, page.ids);

    const std::string ownTitle = document.title();
    const std::string shownTitle = ownTitle.empty() ? std::string(title) : ownTitle;
    const std::string ownLanguage = trimmed(attributeOf(root, "lang"));
    // May be a view of ownLanguage, which therefore has to live until documentStart has used it.
    const std::string_view pageLanguage =
        isLanguageTag(ownLanguage) ? std::string_view(ownLanguage) : language;

    std::string head;
    if (const GumboNode* headNode = childElement(root, GUMBO_TAG_HEAD)) {
        writer.collectStyleSheets(headNode, head);
    }
    // Starts at the root and not at the head, because a style element in the body is dropped by
    // ruleOf and would otherwise be lost.
    writer.collectStyles(root, head, 0);

    // This is the writer's buffer and not a copy, so the text added here and the output of the
    // writer's methods end up in one string.
    std::string& body = writer.out();
    const GumboNode* bodyNode = document.body();
    if (bodyNode == nullptr) {
        // A frameset page: a link to each of its frames.
        std::vector<std::string> frames;
        collectFrames(root, frames, 0);
        body += "<body>\n";
        for (const std::string& frame : frames) {
            body += "<p>";
            // A frame without a target is shown by its address alone, so the reader still learns
            // what the page referred to.
            if (std::optional<std::string> href = links.pageLink(frame)) {
                body += "<a href=\"" + XmlText(*href, true) + "\">";
                AppendXmlText(body, frame);
                body += "</a>";
            } else {
                AppendXmlText(body, frame);
            }
            body += "</p>\n";
        }
    } else {
        body += "<body";
        const std::string_view id = attributeOf(bodyNode, "id");
        if (!id.empty()) {
            // Has to be called while the body tag is still open, because the attribute is appended
            // at the end of the buffer. As the first id recorded, it is kept if an element further
            // down repeats it.
            writer.idAttribute(id);
        }
        const std::string_view bodyClass = attributeOf(bodyNode, "class");
        if (!bodyClass.empty()) {
            body += " class=\"" + XmlText(bodyClass, true) + '"';
        }
        body += ">\n";
        writer.children(bodyNode, Context::Flow, 1);
    }
    body += "\n</body>\n</html>\n";
    // `head` and `body` are finished markup by now and are joined as they are; the title and
    // language are still raw and get escaped in documentStart.
    page.xhtml = documentStart(pageLanguage, shownTitle, head) + body;
    return page;
}

} // namespace lumetta

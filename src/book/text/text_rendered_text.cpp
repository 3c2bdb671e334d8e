#include "book/text/text_rendered_text.h"

#include "book/text/text_builder.h"
#include "book/text/text_html_document.h"
#include "book/text/text_inline_style.h"

#include <algorithm>
#include <gumbo.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {
namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// How an element takes part in the rendered text.
enum class Layout {
    Hidden,    // left out with all it holds
    Inline,    // its text runs on with the text around it
    Block,     // on lines of its own
    Paragraph, // on lines of its own, a blank line before and after
    Table,     // a block whose rows are counted
    Row,       // a line of the table; rows are separated by a line break
    Cell,      // a cell of a row; cells are separated by a tab
    LineBreak, // br
};

Layout svgLayout(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_DESC:
        return Layout::Hidden;
    default:
        return Layout::Inline;
    }
}

Layout layoutOf(const GumboElement& element, const InlineStyle& style) {
    if (style.displayed == false) {
        return Layout::Hidden;
    }
    // The hidden attribute hides through the browser's own style, which an
    // inline display value overrides.
    if (gumbo_get_attribute(&element.attributes, "hidden") != nullptr && !style.displayed) {
        return Layout::Hidden;
    }
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        return svgLayout(element.tag);
    }
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
        return Layout::Inline;
    }
    switch (element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_VIDEO:
        return Layout::Hidden;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_UL:
        return Layout::Block;
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_TEXTAREA:
        return Layout::Block;
    case GUMBO_TAG_P:
        return Layout::Paragraph;
    case GUMBO_TAG_TABLE:
        return Layout::Table;
    case GUMBO_TAG_TR:
        return Layout::Row;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return Layout::Cell;
    case GUMBO_TAG_BR:
        return Layout::LineBreak;
    default:
        return Layout::Inline;
    }
}

// How the browser's own style lays out the white space of an element's
// text, when it sets it.
std::optional<WhiteSpace> defaultWhiteSpace(const GumboElement& element) {
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
        return std::nullopt;
    }
    switch (element.tag) {
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_TEXTAREA:
        return WhiteSpace::Preserve;
    default:
        return std::nullopt;
    }
}

InlineStyle inlineStyleOf(const GumboElement& element) {
    const GumboAttribute* style = gumbo_get_attribute(&element.attributes, "style");
    return style != nullptr ? ParseInlineStyle(style->value) : InlineStyle{};
}

// A details element without the open attribute shows only its first
// summary.
bool isClosedDetails(const GumboElement& element) {
    return element.tag == GUMBO_TAG_DETAILS && element.tag_namespace == GUMBO_NAMESPACE_HTML &&
           gumbo_get_attribute(&element.attributes, "open") == nullptr;
}

bool isSummary(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_SUMMARY &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// One open element of the walk.
struct Frame {
    const GumboNode* node;
    unsigned nextChild;
    Layout layout;
    bool visible;          // its text is shown (visibility)
    WhiteSpace whiteSpace; // how its text's white space is shown
    bool closedDetails;    // a closed details element: only its first summary shows
    bool summaryTaken;     // that summary has been walked
    std::size_t table;     // stack index of the nearest open table, or NONE
    std::size_t row;       // stack index of the nearest open row of that table, or NONE
    unsigned partsSeen;    // a table: rows entered; a row: cells entered
};

// The frame of `node`, an element inside `parent` (null for the element the
// walk starts at).
Frame frameOf(const GumboNode* node, const Frame* parent) {
    const GumboElement& element = node->v.element;
    const InlineStyle style = inlineStyleOf(element);
    Frame frame{node, 0, layoutOf(element, style), true, WhiteSpace::Collapse, false, false, NONE,
                NONE, 0};
    if (parent != nullptr) {
        frame.visible = parent->visible;
        frame.whiteSpace = parent->whiteSpace;
        frame.table = parent->table;
        frame.row = parent->row;
    }
    frame.visible = style.visible.value_or(frame.visible);
    frame.whiteSpace =
        style.whiteSpace.value_or(defaultWhiteSpace(element).value_or(frame.whiteSpace));
    frame.closedDetails = isClosedDetails(element);
    return frame;
}

void enter(Frame& frame, std::vector<Frame>& stack, TextBuilder& text) {
    const std::size_t index = stack.size();
    switch (frame.layout) {
    case Layout::Block:
        text.requireLineBreaks(1);
        break;
    case Layout::Paragraph:
        text.requireLineBreaks(2);
        break;
    case Layout::Table:
        text.requireLineBreaks(1);
        frame.table = index;
        frame.row = NONE;
        break;
    case Layout::Row:
        if (frame.table != NONE && stack[frame.table].partsSeen++ > 0) {
            text.addBreak('\n');
        }
        text.lineEdge();
        frame.row = index;
        break;
    case Layout::Cell:
        if (frame.row != NONE && stack[frame.row].partsSeen++ > 0) {
            text.addBreak('\t');
        }
        text.lineEdge();
        break;
    default:
        break;
    }
}

void leave(const Frame& frame, TextBuilder& text) {
    switch (frame.layout) {
    case Layout::Block:
    case Layout::Table:
        text.requireLineBreaks(1);
        break;
    case Layout::Paragraph:
        text.requireLineBreaks(2);
        break;
    case Layout::Row:
    case Layout::Cell:
        text.lineEdge();
        break;
    default:
        break;
    }
}

// Whether the walk goes into `child` of the element of `parent`: in a
// closed details element only the first summary is shown, and that is
// noted in `parent`.
bool shownInParent(Frame& parent, const GumboNode* child) {
    if (!parent.closedDetails) {
        return true;
    }
    if (parent.summaryTaken || !isSummary(child)) {
        return false;
    }
    parent.summaryTaken = true;
    return true;
}

} // namespace

std::string RenderedText(const GumboNode* element) {
    if (element == nullptr || element->type != GUMBO_NODE_ELEMENT) {
        return {};
    }
    TextBuilder text;
    std::vector<Frame> stack;
    Frame root = frameOf(element, nullptr);
    if (root.layout == Layout::Hidden) {
        return {};
    }
    enter(root, stack, text);
    stack.push_back(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.nextChild >= children.length) {
            leave(top, text);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.nextChild++]);
        if (!shownInParent(top, child)) {
            continue;
        }
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (top.visible) {
                text.addText(ParsedNodeText(child->v.text.text), top.whiteSpace);
            }
            break;
        case GUMBO_NODE_ELEMENT: {
            Frame frame = frameOf(child, &top);
            if (frame.layout == Layout::Hidden) {
                break;
            }
            if (frame.layout == Layout::LineBreak) {
                text.addBreak('\n');
                break;
            }
            enter(frame, stack, text);
            stack.push_back(frame); // `top` is not used after this
            break;
        }
        default:
            break; // comments, template contents, the document
        }
    }
    return text.take();
}

} // namespace lumetta

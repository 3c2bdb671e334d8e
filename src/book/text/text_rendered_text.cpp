/*
 * Turns a parsed Gumbo tree into the text a reader would see. RenderedText walks the tree in
 * document order and drives a RenderedTextWriter: open builds a Frame from the element's facts and
 * its parent's frame, enter and leave ask the TextBuilder for the breaks around it, and text adds
 * what the top frame lets through. Visibility, white space and the nearest table and row are
 * copied down from frame to frame, while rows, cells and a shown summary are noted in the frames
 * above. Each open needs one close, even when open returned false.
 */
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

using Layout = RenderedTextWriter::Layout;

// Titles and descriptions in a drawing are not part of the visible text. Other SVG elements are
// Inline, so their text joins the line around them.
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

// The order of the tests matters: inline display and the hidden attribute apply in every
// namespace, so they come before the tag. A displayed value of true only overrides the hidden
// attribute; a script with it is still Hidden through the switch below.
Layout layoutOf(const ElementFacts& element, const InlineStyle& style) {
    if (style.displayed == false) {
        return Layout::Hidden;
    }
    // The hidden attribute hides through the browser's own style, which an
    // inline display value overrides.
    if (element.hidden && !style.displayed) {
        return Layout::Hidden;
    }
    if (element.ns == GUMBO_NAMESPACE_SVG) {
        return svgLayout(element.tag);
    }
    // Tag values are shared between namespaces, so the HTML table below must not be applied to
    // MathML elements.
    if (element.ns != GUMBO_NAMESPACE_HTML) {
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
    // These break lines like the blocks above. That their white space is kept is decided in
    // defaultWhiteSpace, which lists the same five tags.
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
    // Unknown elements end up here, and so do thead, tbody and tfoot: they add no breaks and only
    // pass the table's index on to their rows.
    default:
        return Layout::Inline;
    }
}

// How the browser's own style lays out the white space of an element's
// text, when it sets it.
std::optional<WhiteSpace> defaultWhiteSpace(const ElementFacts& element) {
    if (element.ns != GUMBO_NAMESPACE_HTML) {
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

// A details element without the open attribute shows only its first
// summary.
bool isClosedDetails(const ElementFacts& element) {
    return element.tag == GUMBO_TAG_DETAILS && element.ns == GUMBO_NAMESPACE_HTML && !element.open;
}

bool isSummary(const ElementFacts& element) {
    return element.tag == GUMBO_TAG_SUMMARY && element.ns == GUMBO_NAMESPACE_HTML;
}

// For hidden and open the mere presence counts, so hidden="false" hides as well. The style view
// points into the parse tree and is valid only as long as the tree is.
ElementFacts factsOf(const GumboElement& element) {
    const GumboAttribute* style = gumbo_get_attribute(&element.attributes, "style");
    return ElementFacts{element.tag, element.tag_namespace,
                        gumbo_get_attribute(&element.attributes, "hidden") != nullptr,
                        gumbo_get_attribute(&element.attributes, "open") != nullptr,
                        style != nullptr ? std::string_view(style->value) : std::string_view()};
}

} // namespace

// Computes the frame without touching the stack or the text; enter does that afterwards. The
// parent may be null for the root, which then keeps the defaults of Frame.
RenderedTextWriter::Frame RenderedTextWriter::frameOf(const ElementFacts& element,
                                                      const Frame* parent) {
    const InlineStyle style =
        element.style.empty() ? InlineStyle{} : ParseInlineStyle(element.style);
    Frame frame;
    frame.layout = layoutOf(element, style);
    frame.shown = true;
    frame.entered = true;
    if (parent != nullptr) {
        frame.visible = parent->visible;
        frame.whiteSpace = parent->whiteSpace;
        frame.table = parent->table;
        frame.row = parent->row;
    }
    // Visibility is inherited but can be set again, so a visible child inside an invisible element
    // gives its text.
    frame.visible = style.visible.value_or(frame.visible);
    // The inline style wins over the element's default, which wins over the inherited value. A
    // span in a pre has neither of the first two and keeps the white space of the pre.
    frame.whiteSpace =
        style.whiteSpace.value_or(defaultWhiteSpace(element).value_or(frame.whiteSpace));
    frame.closedDetails = isClosedDetails(element);
    return frame;
}

void RenderedTextWriter::enter(Frame& frame) {
    // The frame is not on the stack yet; this is the index it gets when open pushes it. Indexes
    // are stored instead of pointers because the stack may move its frames as it grows.
    const std::size_t index = stack_.size();
    switch (frame.layout) {
    case Layout::Block:
        text_.requireLineBreaks(1);
        break;
    case Layout::Paragraph:
        text_.requireLineBreaks(2);
        break;
    case Layout::Table:
        text_.requireLineBreaks(1);
        frame.table = index;
        // The outer row is forgotten, so cells of a nested table are not counted as cells of the
        // row around it.
        frame.row = NONE;
        break;
    case Layout::Row:
        // The count is kept in the table's frame, so it runs on across thead and tbody: the first
        // row finds 0 and adds nothing, the second finds 1 and adds the break.
        if (frame.table != NONE && stack_[frame.table].partsSeen++ > 0) {
            text_.addBreak('\n');
        }
        text_.lineEdge();
        frame.row = index;
        break;
    case Layout::Cell:
        // The same count per row: with three cells, the second and third find 1 and 2, which gives
        // two tabs and none in front of the first cell.
        if (frame.row != NONE && stack_[frame.row].partsSeen++ > 0) {
            text_.addBreak('\t');
        }
        text_.lineEdge();
        break;
    case Layout::LineBreak:
        text_.addBreak('\n');
        frame.shown = false; // a br holds nothing
        break;
    default:
        break;
    }
}

void RenderedTextWriter::leave(const Frame& frame) {
    // A frame that was never entered asked for no breaks, so it must not ask for any on closing; a
    // hidden div leaves no trace in the text.
    if (!frame.entered) {
        return;
    }
    switch (frame.layout) {
    case Layout::Block:
    case Layout::Table:
        text_.requireLineBreaks(1);
        break;
    case Layout::Paragraph:
        text_.requireLineBreaks(2);
        break;
    case Layout::Row:
    case Layout::Cell:
        text_.lineEdge();
        break;
    default:
        break;
    }
}

bool RenderedTextWriter::open(const ElementFacts& element) {
    Frame* parent = stack_.empty() ? nullptr : &stack_.back();
    // In a closed details element only the first summary is shown, and that
    // is noted in its frame.
    bool shown = parent == nullptr || parent->shown;
    // The first summary sets summaryTaken in the parent's frame, so a second summary and all other
    // children are refused. An open details element has closedDetails false and skips this.
    if (shown && parent != nullptr && parent->closedDetails) {
        shown = !parent->summaryTaken && isSummary(element);
        parent->summaryTaken = parent->summaryTaken || shown;
    }
    Frame frame = shown ? frameOf(element, parent) : Frame{};
    // A hidden element is pushed too, so that close finds a frame to pop. With shown false in it,
    // anything opened inside is refused as well.
    if (!shown || frame.layout == Layout::Hidden) {
        frame.shown = false;
        frame.entered = false;
        stack_.push_back(frame);
        return false;
    }
    // Has to run before the push: enter stores the frame's future index and changes the frame, and
    // the stack keeps a copy.
    enter(frame);
    stack_.push_back(frame);
    return frame.shown;
}

void RenderedTextWriter::close() {
    if (stack_.empty()) {
        return;
    }
    // Copied, since a reference would dangle after pop_back.
    const Frame frame = stack_.back();
    stack_.pop_back();
    leave(frame);
}

void RenderedTextWriter::text(std::string_view text) {
    if (stack_.empty()) {
        return;
    }
    const Frame& top = stack_.back();
    // Text directly in a closed details element is dropped here; text in its summary arrives with
    // the summary's own frame on top. An invisible element loses its text but keeps its breaks.
    if (top.shown && top.visible && !top.closedDetails) {
        text_.addText(text, top.whiteSpace);
    }
}

// Closing what is still open gives those elements their final breaks before the text is taken.
std::string RenderedTextWriter::take() {
    while (!stack_.empty()) {
        close();
    }
    return text_.take();
}

// An explicit stack replaces recursion, so deeply nested markup cannot exhaust the call stack. A
// null or non-element node gives an empty string.
std::string RenderedText(const GumboNode* element) {
    if (element == nullptr || element->type != GUMBO_NODE_ELEMENT) {
        return {};
    }
    // One entry per open element: its node and the next child to walk.
    struct Open {
        const GumboNode* node;
        unsigned nextChild;
    };
    RenderedTextWriter writer;
    std::vector<Open> stack;
    // When the root itself is hidden, nothing is pushed and the loop does not run; take then
    // closes the root's frame.
    if (writer.open(factsOf(element->v.element))) {
        stack.push_back({element, 0});
    }
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.nextChild >= children.length) {
            writer.close();
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is handled, because pushing the child may invalidate
        // top. After the child is done, the walk resumes at its next sibling.
        const auto* child = static_cast<const GumboNode*>(children.data[top.nextChild++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            writer.text(ParsedNodeText(child->v.text.text));
            break;
        case GUMBO_NODE_ELEMENT:
            // What a shown element holds is walked; a hidden one is closed
            // at once.
            if (writer.open(factsOf(child->v.element))) {
                stack.push_back({child, 0}); // `top` is not used after this
            } else {
                writer.close();
            }
            break;
        default:
            break; // comments, template contents, the document
        }
    }
    return writer.take();
}

} // namespace lumetta

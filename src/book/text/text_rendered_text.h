// The rendered text of an element, as a browser's innerText gives it for a
// page shown with its default style sheet.
//
// - Block elements (div, headings, lists and list items, blockquote, ...)
//   stand on lines of their own; a paragraph has a blank line before and
//   after it. Line breaks owed by adjacent blocks do not add up: the larger
//   one counts, and none is written before the first or after the last text.
// - br gives a line break; table rows are separated by a line break and the
//   cells of a row by a tab.
// - White space collapses to one blank, and none is kept at the start or
//   end of a line, except where it is kept: pre, listing, xmp, plaintext
//   and textarea keep their text as it is, and so does an element whose
//   inline style says white-space: pre, pre-wrap or break-spaces;
//   white-space: pre-line keeps the line breaks and collapses the rest.
//   Inline styles that say otherwise (white-space: normal) collapse again.
// - What a browser does not show is left out: head, script, style,
//   template, noscript, title, form fields (input, select), media and
//   embedded frames, every element with a `hidden` attribute (unless its
//   inline style gives it a display) or an inline display: none, and all of
//   a details element without `open` but its first summary. Inside svg, its
//   script, style, title and desc are left out. The text of an element
//   with an inline visibility: hidden (or collapse) is left out too, but
//   its place stays (its line breaks count), and an element inside it made
//   visible again shows its text.
// - Character references arrive decoded from the parser.
//
// Lines are separated by "\n". The walk uses its own stack, so any nesting
// depth is walked without deep recursion.
//
// RenderedTextWriter takes the elements and texts of a tree in document
// order (an element opened, what it holds, the element closed) and writes
// the rendered text as it goes, so the text can be rendered from gumbo's
// tree (RenderedText) or straight from the markup (DirectPageText), with
// the same rules and the same result.
#pragma once

#include "book/text/text_builder.h"

#include <cstddef>
#include <gumbo.h>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// What the rendered text needs to know of an element.
struct ElementFacts {
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML;
    bool hidden = false;    // it has a `hidden` attribute
    bool open = false;      // it has an `open` attribute
    std::string_view style; // its `style` attribute's value ("" when none)
};

class RenderedTextWriter {
public:
    // Opens an element inside the innermost open one; the first element
    // opened is the one whose text is rendered. Returns whether what the
    // element holds is shown; either way it stays open until close().
    bool open(const ElementFacts& element);
    // Closes the innermost open element.
    void close();
    // A text inside the innermost open element.
    void text(std::string_view text);
    // Room for `bytes` of rendered text.
    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    // The rendered text, every open element closed first.
    std::string take();

    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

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

private:
    // One open element.
    struct Frame {
        Layout layout = Layout::Hidden;
        bool shown = false;   // what it holds is shown
        bool entered = false; // its layout took effect on opening (and does on closing)
        WhiteSpace whiteSpace = WhiteSpace::Collapse; // how its text's white space is shown
        bool visible = true;                          // its text is shown (visibility)
        bool closedDetails = false; // a closed details element: only its first summary shows
        bool summaryTaken = false;  // that summary has been opened
        std::size_t table = NONE;   // stack index of the nearest open table, or NONE
        std::size_t row = NONE;     // stack index of the nearest open row of that table, or NONE
        unsigned partsSeen = 0;     // a table: rows entered; a row: cells entered
    };

    static Frame frameOf(const ElementFacts& element, const Frame* parent);
    void enter(Frame& frame);
    void leave(const Frame& frame);

    TextBuilder text_;
    std::vector<Frame> stack_;
};

// The rendered text of `element` and what it holds; "" for a null node or
// one that is not an element.
std::string RenderedText(const GumboInternalNode* element);

} // namespace lumetta

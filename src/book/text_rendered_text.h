// The rendered text of an element, as a browser's innerText gives it for a
// page shown with its default style sheet.
//
// - Block elements (div, headings, lists and list items, blockquote, ...)
//   stand on lines of their own; a paragraph has a blank line before and
//   after it. Line breaks owed by adjacent blocks do not add up: the larger
//   one counts, and none is written before the first or after the last text.
// - br gives a line break; table rows are separated by a line break and the
//   cells of a row by a tab.
// - White space outside preformatted elements collapses to one blank, and
//   none is kept at the start or end of a line; pre, listing, xmp and
//   plaintext keep their text as it is.
// - What a browser does not show is left out: head, script, style,
//   template, noscript, title, form fields (input, select, textarea), media
//   and embedded frames, and every element with a `hidden` attribute. Inside
//   svg, its script, style, title and desc are left out.
// - Character references arrive decoded from the parser.
//
// Lines are separated by "\n". The walk uses its own stack, so any nesting
// depth is walked without deep recursion.
#pragma once

#include <string>

struct GumboInternalNode;

namespace lumetta {

// The rendered text of `element` and what it holds; "" for a null node or
// one that is not an element.
std::string RenderedText(const GumboInternalNode* element);

} // namespace lumetta

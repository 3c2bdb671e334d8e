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
#pragma once

#include <string>

struct GumboInternalNode;

namespace lumetta {

// The rendered text of `element` and what it holds; "" for a null node or
// one that is not an element.
std::string RenderedText(const GumboInternalNode* element);

} // namespace lumetta

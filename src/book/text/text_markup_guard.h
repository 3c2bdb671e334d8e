// Bounds the work the HTML parser can be made to do by one page.
//
// The parser that renders pages as text checks element scopes by walking
// its stack of open elements and looks for duplicate attributes by walking
// a tag's attribute list, so its time grows with (tags x nesting depth) and
// with the square of one tag's attribute count. A page of a few hundred
// kilobytes of unclosed <div> tags, or one tag with tens of thousands of
// attributes, would hold the crawl's session thread for minutes. Before a
// page is parsed, GuardMarkup reads it with a light tag tokenizer and:
// - removes every start tag that would open an element nested deeper than
//   `nesting`, together with the end tag that closes it (the text inside
//   stays; only the element's own effect on layout is lost);
// - removes every attribute of a tag (start or end tag) after its first
//   `attributes` ones;
// - removes a tag the page ends in (one with no ">" after it), which the
//   parser would read attribute by attribute only to drop it.
// Everything else (text, comments, raw text of script, style, title,
// textarea and the like) is kept byte for byte, so ordinary pages come out
// unchanged. The guard reads the page once, front to back, in time linear
// in its size.
//
// Nesting is estimated the way the parser builds it for ordinary markup:
// void elements (br, img, ...) and raw text elements open nothing; elements
// that close an open one of their own kind instead of nesting in it (p, li,
// dd, dt, option, table parts, headings, a, button, form, html, head, body)
// are not counted; an end tag closes the nearest open element of its name
// and everything opened after it, and is ignored when none is open; inside
// svg or math a self-closing tag opens nothing. The estimate is a guard, not
// a parser: it only needs to bound the parser's stack for hostile markup.
//
// The guard also refuses a page outright (GuardMarkup gives nothing; the
// text output then falls back to a plain extraction of the text) when the
// parser would build far more than the page holds. A parser keeps a list of
// the formatting elements (b, i, font, a, ...) that are open or were closed
// by an outer end tag, and re-creates every one of them in front of the
// next text or tag that follows such a closing, so a page that opens a few
// hundred formatting elements and then repeats "<div>x</div>" makes it
// build a few hundred elements per repeat. The guard keeps an estimate of
// that list: a formatting start tag adds an entry (a fourth entry with the
// same tag and attributes drops the first, as the parser does; a new "a"
// or "nobr" replaces the one before); its end tag removes the newest entry
// of its name; table cells, captions, applet, marquee, object and template
// start a level of their own that their end removes with all entries in
// it. Any other end tag, and any start tag that may close elements (a
// block such as div, p, li or a heading, a table part, a button), may
// close the entries (the estimate takes it that it does); the next text or
// other start tag then counts every entry of the current level as
// re-created, as the parser re-creates them there.
// The page is refused when
// - more than `formatting` entries are in the list at once, or
// - the parser would create more than `nodes` nodes: elements (the start
//   tags kept, plus those re-created), their attributes (each takes about
//   the memory of a node) and runs of text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

// Deepest element nesting kept (as browsers cap their element trees).
inline constexpr std::size_t MAX_TEXT_NESTING = 512;
// Most attributes kept on one tag.
inline constexpr std::size_t MAX_TEXT_TAG_ATTRIBUTES = 64;
// Most entries in the list of active formatting elements; real pages keep
// a handful, the parser's rule of three keeps repeated ones down.
inline constexpr std::size_t MAX_TEXT_FORMATTING_ELEMENTS = 100;
// Most nodes the parser may build for one page: TEXT_NODES_FOR_ANY_PAGE
// plus TEXT_NODES_PER_PAGE_BYTE for each byte of the page, and never more
// than MAX_TEXT_NODES (attributes count as nodes). The densest ordinary
// markup ("<b>x</b>" over and over) makes a node of every four bytes,
// ordinary pages one of every eight or so. The parser takes some 130 to
// 300 bytes per node, so the largest tree stays under about 180 MB; a page
// that needs more (several MB of dense markup) is read by the plain
// extraction.
inline constexpr std::size_t TEXT_NODES_FOR_ANY_PAGE = 16384;
inline constexpr std::size_t TEXT_NODES_PER_PAGE_BYTE = 1;
inline constexpr std::size_t MAX_TEXT_NODES = 600000;

struct MarkupCaps {
    std::size_t nesting = MAX_TEXT_NESTING;
    std::size_t attributes = MAX_TEXT_TAG_ATTRIBUTES;
    std::size_t formatting = MAX_TEXT_FORMATTING_ELEMENTS;
    std::size_t nodes = MAX_TEXT_NODES;
};

// The caps for a page of `pageBytes` bytes: the named limits, with the node
// cap that the page's size allows.
MarkupCaps MarkupCapsForPage(std::size_t pageBytes);

// The page with deep tags and extra attributes removed; nothing when the
// page is refused.
std::optional<std::string> GuardMarkup(std::string_view html, const MarkupCaps& caps);
std::optional<std::string> GuardMarkup(std::string_view html);

} // namespace lumetta

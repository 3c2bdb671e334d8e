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
//   `attributes` ones.
// Everything else (text, comments, raw text of script, style, title,
// textarea and the like) is kept byte for byte, so ordinary pages come out
// unchanged.
//
// Nesting is estimated the way the parser builds it for ordinary markup:
// void elements (br, img, ...) and raw text elements open nothing; elements
// that close an open one of their own kind instead of nesting in it (p, li,
// dd, dt, option, table parts, headings, a, button, form, html, head, body)
// are not counted; an end tag closes the nearest open element of its name
// and everything opened after it, and is ignored when none is open; inside
// svg or math a self-closing tag opens nothing. The estimate is a guard, not
// a parser: it only needs to bound the parser's stack for hostile markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetta {

// Deepest element nesting kept (as browsers cap their element trees).
inline constexpr std::size_t MAX_TEXT_NESTING = 512;
// Most attributes kept on one tag.
inline constexpr std::size_t MAX_TEXT_TAG_ATTRIBUTES = 64;

struct MarkupCaps {
    std::size_t nesting = MAX_TEXT_NESTING;
    std::size_t attributes = MAX_TEXT_TAG_ATTRIBUTES;
};

std::string GuardMarkup(std::string_view html, const MarkupCaps& caps = {});

} // namespace lumetta

// The text of a page read without a parser: the fallback of the text
// output for pages the parser is not given (GuardMarkup refused them) or
// did not finish (its budget ran out).
//
// One pass over the page, front to back, in time and memory linear in its
// size whatever it holds:
// - tags are dropped, and so are comments, doctypes and processing
//   instructions; a tag the page ends in is dropped with the rest;
// - character references are decoded (DecodeCharacterReference);
// - what a browser does not show is left out with all it holds: script,
//   style, template, noscript, iframe, noembed, noframes, select and the
//   title (which is returned apart);
// - block elements (div, headings, lists, tables, ...) stand on lines of
//   their own, a paragraph has a blank line before and after it, br breaks
//   the line, table cells of a row are separated by a tab;
// - white space collapses to one blank, except inside pre, listing, xmp,
//   plaintext and textarea.
// The result is the kind of text the rendered text gives, without what
// needs the element tree (inline styles, hidden attributes, misnested
// markup put right).
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

struct PlainPageText {
    std::string title; // the first title element's text, white space collapsed
    std::string text;  // lines separated by "\n"
};

PlainPageText PlainTextOfPage(std::string_view utf8Html);

} // namespace lumetta

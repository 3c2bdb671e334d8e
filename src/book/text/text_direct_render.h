// The rendered text of a page read straight from its markup, without an
// element tree, for the pages whose tree needs none of the parser's repairs.
//
// A browser's parser builds the element tree with many rules for markup
// that does not say what it means (misnested tags, text in tables, closed
// elements re-opened later). Most pages need few of them: tags nest, and
// what they leave out is only the end tags that the HTML syntax lets a page
// leave out (</p>, </li>, </td>, </tr>, </body>, ...). For such a page the
// tree follows from the tags as they come, so its text can be rendered while
// the page is read, in one pass, with the rendering rules of
// RenderedTextWriter: the result is exactly what rendering the tree gives.
//
// DirectPageText reads the page as the HTML parser tokenizes it (comments,
// doctypes, raw text of script, style, title, textarea and the like,
// character references, the implied html, head and body elements, the
// end tags that a page may leave out and the ones the parser ignores, svg
// elements, a noscript in the head, templates, whose content is never
// shown) and places text where the parser places it (text read just before
// a form's end tag goes after the form). It gives up, with nothing, where
// the tree would need a repair it does not make: a formatting element (b,
// i, a, font, ...) closed by another element's end, misnested formatting
// end tags, text or other elements inside a table but outside its cells, a
// table opened inside a paragraph, frames, MathML, HTML inside svg, select
// elements holding more than options, a second body tag with attributes, a
// form taken out from under open elements, characters and character
// references the parser replaces or reads differently in different places,
// and markup nested deeper or with more attributes than the markup guard
// lets through. The caller then parses the page into a tree.
//
// Time and memory are linear in the page's size; nothing recurses.
// Threads: calls share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

struct DirectText {
    std::string title; // the first title element's text, stripped and collapsed
    std::string text;  // the body's rendered text, lines separated by "\n"
};

// The title and rendered text of the page `utf8Html` (valid UTF-8, without
// zero bytes), or nothing when the page needs the parser's tree.
std::optional<DirectText> DirectPageText(std::string_view utf8Html);

} // namespace lumetta

// One mirrored page written as an XHTML content document of an EPUB book.
//
// The page is parsed as a browser parses it (gumbo, through the text
// output's guarded, budgeted document) and its element tree is written out
// again as well-formed XHTML that an EPUB checker accepts:
// - only elements and attributes that the book's XHTML allows are written.
//   Obsolete presentational elements become their plain counterparts
//   (center a div, font a span, tt code, ...), presentational attributes
//   (align, valign, bgcolor, width, nowrap) become inline style; elements
//   a book cannot hold are dropped with what they hold (scripts, frames,
//   objects, form controls, canvas, audio, video, inline svg and math) or
//   replaced by what they hold (noscript, picture, forms, unknown
//   elements);
// - content models are put right where pages commonly break them: a block
//   inside a paragraph, heading, span or link text becomes a span, a list
//   item outside a list a div, content directly in a list is wrapped in a
//   list item, a definition list gets the terms and descriptions it needs,
//   table parts hold only what tables allow;
// - ids are made XML names (XmlIdOf) and kept once per page, "a name"
//   anchors become ids, images always have an alt text;
// - every hyperlink and every reference to an image or style sheet goes
//   through the resolver: what the book does not hold is dropped (an image
//   leaves its alt text, a link its text).
// The head holds the title, the page's style sheets and style elements (a
// style element of the body moves there) with their references resolved.
// A page the markup guard refuses, or whose parse runs out of budget, is
// written as its plain text (PlainTextOfPage); a frameset page as a list of
// links to its frames.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumetta {

// Where the references of one page lead in the book.
class XhtmlLinkResolver {
public:
    virtual ~XhtmlLinkResolver() = default;
    // The href of a hyperlink (or frame) with value `value` as the page
    // holds it; nothing drops the link, its content stays.
    virtual std::optional<std::string> pageLink(std::string_view value) = 0;
    // The reference of an image, style sheet or style sheet url(...) with
    // value `value`; nothing when the book does not hold it.
    virtual std::optional<std::string> resourceLink(std::string_view value) = 0;
};

struct XhtmlPage {
    std::string xhtml;
    std::set<std::string> ids; // every id the document holds
};

// `utf8Html`, a page decoded to UTF-8, as an XHTML document. `title` is
// used when the page has no title of its own; `language` is the book's
// language tag, written on the root element unless the page's <html>
// element names a valid one.
XhtmlPage PageToXhtml(std::string_view utf8Html, std::string_view title, std::string_view language,
                      XhtmlLinkResolver& links);

} // namespace lumetta

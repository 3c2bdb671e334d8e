// The texts of a collection's pages before they are cleaned and their links
// rewritten: a page made of caught elements, and the index page that links
// to every collected page.
#pragma once

#include "book/collection/collection_outline.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// The script that keeps script errors of caught elements from showing
// dialogs in the book.
inline constexpr std::string_view COLLECTED_PAGE_SCRIPT =
    "<script> onerror=function(){return true}</script>";

// Declares the encoding of a page whose text is not plain ASCII: caught
// HTML is UTF-8 whatever the page it came from declared.
inline constexpr std::string_view COLLECTED_PAGE_CHARSET = "<meta charset=\"utf-8\">";

// The index page's file name in the source folder.
inline constexpr std::string_view COLLECTION_INDEX_NAME = "index.html";

// The element part of a page: "<br>" + HTML + "</br>" per element, in order.
std::string CollectedElementPart(const std::vector<std::string>& elementHtml);

// The page text of caught elements. The element part is wrapped by what it
// holds already ("<html" and "<body" in any letter case):
//   neither:   "<html> \n" + script + "<body>" + part + "</body> \n</html>"
//   only body: "<html> \n" + script + part + "\n</html>"
//   both:      part, with the script right before its first "<body"
//   only html: part, with the script right after the html start tag (after
//              the ">" that ends it, quoted attribute values skipped; a tag
//              that never ends gets the script before it)
// A text with any byte above 0x7F then starts with COLLECTED_PAGE_CHARSET,
// so browsers, the books and the text output read it as UTF-8.
std::string CollectedPageText(const std::vector<std::string>& elementHtml);

// The index page's text, line breaks as "\n": "<html> \n<body>", one line
//   <DIV><br><A title="NAME" href="./LOCAL/NAME" target=_top>NAME</A></br></DIV>
// per page whose URL names a local file (LocalNameForUrl of FoldQuery: the
// file the page is written to, relative to the source folder, "/" between
// folders, percent-encoded as links are), then "</body> \n</html> ". The
// name is escaped for HTML ("&", "<", ">" and the double quote), since it is
// the page's title as text, and its characters beyond ASCII are written as
// numeric character references (a byte that is not UTF-8 as U+FFFD), so the
// page is plain ASCII and reads alike in any viewer's encoding.
std::string CollectionIndexText(const CollectionOutline& outline);

} // namespace lumetta

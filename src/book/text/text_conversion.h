// Text output: one UTF-8 text file per converted page.
//
// A page is converted when it has been saved: during a crawl, for every page
// the session has processed; in collection mode, for every page written.
// The file takes its name from the page title, so a text folder reads like
// a table of contents; pages without a usable title are named after their
// own file. An existing text file is never overwritten.
//
// Every failure ends the conversion of that one page silently: nothing is
// reported and nothing is retried.
//
// Threads: each call works on its own; calls share only the text folder on
// disk. Two calls racing for one name: the file is created exclusively, so
// one of them writes it and the other writes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

// A page file this long or shorter holds no page worth a text file.
inline constexpr std::size_t MAX_TEXT_SKIPPED_PAGE_BYTES = 41;
// Largest page file converted; a larger one gets no text file. Parsing takes
// up to about 40 bytes of memory per page byte on dense markup (and never
// more than its budget, text_html_document.h).
inline constexpr std::size_t MAX_TEXT_PAGE_BYTES = 8u * 1024u * 1024u;

// Writes at most one text file for the page at `pagePath` into `textFolder`
// (a "/" is added when it does not end with one; an empty folder: nothing):
// 1. Nothing when the page cannot be opened or read, is not a regular file,
//    is MAX_TEXT_SKIPPED_PAGE_BYTES long or shorter, or is longer than
//    MAX_TEXT_PAGE_BYTES.
// 2. The page is decoded to UTF-8 (DecodePageToUtf8: byte order mark,
//    declaring meta, default) and zero bytes become blanks; its markup is
//    guarded (GuardMarkup) and parsed within its budget
//    (ParseBudgetForPage). A page the guard refuses, or whose parse runs
//    out of budget, is read by the plain extraction instead
//    (PlainTextOfPage): it still gives its title and text. Every step is
//    linear in the page's size, in time and in memory.
// 3. Nothing for a parsed page without a body (a frameset page).
// 4. The name: the document title with " * / : < > ? \ | made blanks
//    (TitleToFileName) plus ".txt"; when that exists, the first free
//    "<title><n>.txt" from n = 0 up. A title shorter than 2 characters (of
//    any script) gives the page file's name up to its last "." plus ".txt"
//    instead ("about.html" gives "about.txt", "README" gives
//    "README.txt"). A name that would start with "." (a hidden file) gets a
//    "_" in front.
// 5. Nothing when the chosen file exists (only on the page-name path) or
//    cannot be created (a name too long for the file system, for one).
// 6. The body's rendered text (RenderedText, or the plain extraction's
//    text) in UTF-8, every line feed
//    written as CR LF, no byte order mark. A file that cannot be written
//    completely is removed again.
void ConvertPageToText(std::string_view pagePath, std::string_view textFolder);

// The three steps of ConvertPageToText, for a caller that runs them on
// different threads (TextOutputPool): reading the page is step 1, rendering
// steps 2 and 3, writing steps 4 to 6. ConvertPageToText is exactly
// WritePageTextFile(RenderPageText(ReadPageForText(page))) with nothing
// written when a step gives nothing. Rendering touches no file; the name a
// text file gets depends on the files already in the folder, so pages that
// must be named in a given order are written in that order.
struct PageText {
    std::string title;
    std::string text;
};
std::optional<std::string> ReadPageForText(std::string_view pagePath);
std::optional<PageText> RenderPageText(std::string_view page);
// Whether a page of `size` bytes gets a text file at all (step 1's size
// rule), for a caller that has the page's bytes in memory.
bool TakesPageText(std::size_t size);
void WritePageTextFile(std::string_view pagePath, PageText text, std::string_view textFolder);

// Text output of one page of a job, as the crawl session and the collection
// writer call it: the text folder of `jobPath` (GetTextFolder), created when
// missing, then ConvertPageToText(`pagePath`, folder). Returns false, having
// done nothing, when no text folder can be derived from `jobPath`.
bool WritePageText(std::string_view jobPath, std::string_view pagePath);

} // namespace lumetta

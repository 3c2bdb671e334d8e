// Turning a finished job into an EPUB 3 book: "<book name>.epub" in the
// source folder, beside the help book.
//
// The book holds the pages the help book's contents list (ContentsTree),
// in the order of those contents, after the book's first page
// (BookDefaultTopic; in collection mode the index page, then the collected
// pages), each written as XHTML (PageToXhtml); the images, style sheets
// and fonts those pages and their style sheets use; a navigation document
// and an NCX made from the same contents tree (folders as sections, page
// titles as entries); and a package document. Its title is the title of
// the first page (else the book name), its language the help book's
// (BookLanguageId) as a language tag, its identifier a UUID derived from
// the root URL and the book name, its date the newest modification time of
// the files it holds (or the time given), which is also the time of every
// entry of the container: the same mirror always gives the same bytes.
//
// Links between pages of the book stay relative links inside it, their
// fragments kept when the target page holds the id (ids are made XML
// names on both ends, XmlIdOf); a link to a file of the mirror that the
// book does not hold becomes the web address it was downloaded from (the
// job's done records); a link the book cannot follow keeps its text only.
//
// Every page is converted once to learn its ids and the resources it uses;
// that XHTML goes to a scratch folder under $TMPDIR, from which the
// container takes it. A page that links to a fragment its target lacks is
// converted again, with that fragment dropped, while the container is
// written. Memory stays at what one page needs whatever the size of the
// site.
#pragma once

#include "book/chm/chm_builder.h"
#include "book/chm/chm_project_inputs.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

inline constexpr std::string_view EPUB_PROGRESS_TEXT = "Create EPUB File...";

// Largest page file a book takes; a larger one is left out.
inline constexpr std::size_t MAX_EPUB_PAGE_BYTES = 32u * 1024u * 1024u;
// Largest style sheet a book takes.
inline constexpr std::size_t MAX_EPUB_STYLE_SHEET_BYTES = 8u * 1024u * 1024u;

enum class EpubBuildResult {
    NoJob,       // the job path names no readable job file, or it has no done record
    NoPages,     // the source folder holds no page
    WriteFailed, // the container could not be written
    BookWritten, // the book is at EpubBookPath(jobPath)
};

struct EpubBuildSummary {
    EpubBuildResult result = EpubBuildResult::NoJob;
    std::size_t pages = 0;
    std::size_t resources = 0;
};

// Where the EPUB of the job lands: "<source folder>/<book name>.epub";
// empty when the job path has no source folder.
std::string EpubBookPath(std::string_view jobPath);

// Writes the EPUB of the job at `jobPath`, showing its progress text
// through `host` (may be null). `time` fixes the book's date and entry
// times; without it they are the newest modification time of its files.
EpubBuildSummary BuildEpub(const std::string& jobPath, const ChmProjectInputs& inputs,
                           ChmConversionHost* host, std::optional<std::time_t> time = {});

// BuildEpub as a session's completion asks for it: the program's current
// inputs (CurrentChmProjectInputs), the date from the files.
EpubBuildSummary ConvertJobToEpub(const std::string& jobPath, ChmConversionHost& host);

} // namespace lumetta

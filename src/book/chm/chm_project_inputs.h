// What the help project writers read besides the job file, and the names
// they derive from the job path.
//
// The job path is the absolute path of the job file,
// "<save folder>/<name>/<name>_WEB_SRC/<name>.job". The folder that holds it
// is the source folder: the mirrored site, the project files while a book
// is made, and the book itself.
#pragma once

#include "book/chm/chm_language.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

struct ChmProjectInputs {
    // APP_WORK_MODE of the system options: 1 auto mode (the job's root page
    // is the default topic), 0 collection mode (the collected pages are).
    int32_t workMode = 1;
    // The Content-Language of the last page the crawl fetched; empty when
    // none had one.
    std::string contentLanguage;
    // The user's default language id, used when neither the content
    // language nor the root page names a language.
    int32_t defaultLanguageId = LANGUAGE_ID_ENGLISH;
    // FULL_TEXT_SEARCH of the system options: whether the book gets a
    // full-text index ("Full-text search=Yes").
    bool fullTextSearch = true;
    // Collection mode: the absolute paths of the collected pages as they
    // were written, in collection order (an entry is empty when its page
    // was not written), and the collection's index page, or empty.
    std::vector<std::string> collectedPages;
    std::string collectionIndexPage;
};

// The inputs as the running program holds them: APP_WORK_MODE and
// FULL_TEXT_SEARCH of the options store, LastContentLanguage, the user's
// default language id, and the pages of the last collection-mode start
// (CollectedPages, CollectionIndexPage).
ChmProjectInputs CurrentChmProjectInputs();

// The language the project names: the id of the content language
// (LanguageTagToId) when it has one, else of `pageLanguage`, the language
// the root page declares in its <html> element (HtmlLanguageOfPage), else
// the user's default.
int32_t BookLanguageId(const ChmProjectInputs& inputs, std::string_view pageLanguage);

// The job path up to its last "/"; empty when it has none or when that
// leaves nothing (a job file in "/").
std::string ChmSourceFolder(std::string_view jobPath);

// The job file's name up to its first "." ("my.site.job" gives "my").
std::string ChmBookName(std::string_view jobPath);

// Where the book of the job lands: "<source folder>/<book name>.chm";
// empty when the job path has no source folder.
std::string ChmBookPath(std::string_view jobPath);

} // namespace lumetta

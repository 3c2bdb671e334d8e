// Writing a collection out as the start pages of a collection-mode job.
//
// Before the crawl session that fetches the collected links is created, the
// collection-mode start writes into the job's source folder
// ("<save folder>/<name>/<name>_WEB_SRC/") one page per collected page,
// holding its caught elements (CollectedPageText), cleaned by the CLEAR_
// options and with its links rewritten (collected_page_cleaning.h), at the
// local file of the page's URL; and, for two pages or more, an index page
// "index.html" that links to them all. The results stay process-wide for the
// books made from the job (CurrentChmProjectInputs) and for the session
// (CollectedPageLinks, handed to TWebSession::addWrittenPages before start).
//
// Calling order: ClearCollectionOutput when a new-download dialog opens;
// WriteCollectionIndex, then WriteCollection; then the session is created,
// given CollectedPageLinks() and started.
//
// Threads: the writers run on the user-interface thread before the session
// exists; the results are read by the thread that makes the book. One lock
// guards the results; nothing else is shared.
#pragma once

#include "book/collection/collection_fetch_targets.h"
#include "book/collection/collection_outline.h"
#include "engine/written_page_links.h"
#include "job/download_options.h"
#include "job/system_options.h"

#include <string>
#include <vector>

namespace lumetta {

// With fewer than two pages: nothing is written, result 1. Otherwise the
// folder is made (with missing parents) and "index.html" in it gets
// CollectionIndexText, line breaks written as CR LF, unless a file of that
// name exists (it is kept as it is); CollectionIndexPage becomes its path in
// both cases; result 2. With no folder nothing is written and the result
// is 1.
int WriteCollectionIndex(const CollectionOutline& outline, const std::string& folder);

// With no pages: nothing is written, result 1. Otherwise the folder is made
// (a failure is ignored here) and every page is written with
// WriteCollectedPage in outline order, its path (or an empty entry) appended
// to CollectedPages and its links to CollectedPageLinks (a later page
// written to the same file replaces the earlier one's links there); result
// 0. `sessionCurrent`: a crawl session is current, and no page is written.
int WriteCollection(const CollectionOutline& outline, const std::string& folder,
                    const DownloadOptions& options, const SystemOptions& system,
                    bool sessionCurrent);

// Writes one page: nothing while a session is current; its text
// (CollectedPageText) at the local file of its URL (FoldQuery, then
// LocalPathForUrl in `folder`), its folder made with missing parents;
// cleaned (CleanCollectedPage) and, when that succeeds, its links rewritten
// against `targets` (RewriteCollectedLinks); saved; with text output chosen
// (bit 2 of the system DOWN_MODE) converted to text into the job's text
// folder. The result holds the path and the page's local links; its path is
// empty when no file was written (a session is current, the URL names no
// file, the folder cannot be made, the page cannot be saved).
WrittenPageLinks WriteCollectedPage(const CollectionOutline::Page& page, const std::string& folder,
                                    const DownloadOptions& options, const SystemOptions& system,
                                    bool sessionCurrent, const CollectionFetchTargets& targets);

// Empties CollectedPages, CollectionIndexPage and CollectedPageLinks.
void ClearCollectionOutput();

// The absolute paths of the written pages, one entry per page of the last
// WriteCollection (empty for a page not written).
std::vector<std::string> CollectedPages();
// The index page's path, or empty.
std::string CollectionIndexPage();
// The written pages and their local links, for the session's link repair.
std::vector<WrittenPageLinks> CollectedPageLinks();

} // namespace lumetta

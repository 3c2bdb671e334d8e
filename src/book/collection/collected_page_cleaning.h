// Cleaning a collection page and rewriting its links, on the CHtmlFile that
// holds its text.
#pragma once

#include "book/collection/collection_fetch_targets.h"
#include "html/html_file.h"
#include "html/local_naming.h"
#include "job/download_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Removes what the CLEAR_ flags name: "noscript" elements (CLEAR_NOSCRIPT),
// then "script" elements (CLEAR_SCRIPT), then the values of the event
// handler attributes whose flags are set (PAGE_EVENT_ATTRIBUTES' order; the
// attribute stays, as onclick=""). After the elements and again after the
// attributes the page is read back from its own text (as a saved file loads:
// CR LF as LF, white space around it trimmed), so the next step sees the
// positions of the current text. False when a read-back leaves no text: the
// page then holds what the last step made of it, unparsed.
bool CleanCollectedPage(CHtmlFile& page, const DownloadOptions& options);

// Rewrites the "href" and then the "src" values of the page written for
// `pageUrl`, by the rules of the crawl's link rewriting (LinkTargetOf): a
// fragment-only value and another scheme's link are kept, script, mail and
// blank-page links and values that lead nowhere become a single blank " ",
// a target of kind other is kept; any other target becomes the relative
// link to its local file when the session will fetch it (`targets`) or its
// file is in the mirror of `naming` already, and its absolute URL otherwise
// (a value the element wrote absolute then stays as it is). Fragments
// follow the new value. Returns the URLs the page now links to as local
// links, once each, for the session's link repair.
std::vector<std::string> RewriteCollectedLinks(CHtmlFile& page, std::string_view pageUrl,
                                               const CollectionFetchTargets& targets,
                                               const NamingContext& naming);

} // namespace lumetta

// Crawl scope rules: which of the links found in a downloaded page are queued.
//
// The page processing step collects a page's links as URL lines (a depth byte
// on page links, then the absolute URL) into two lists, page links and
// resource links. The rules here filter those lines by file type, by whether
// their local file exists already, and by the download mode (depth, host,
// site or phrase), optionally after the user has audited the page links, and
// append the accepted lines to the session's page and resource queues.
//
// The engine keeps no set of queued URLs: a URL is skipped when its local
// file exists, and a URL queued twice before it is downloaded is fetched
// once; the second copy finds its file and ends at once.
//
// Threads: everything here runs on the session thread. The options are read
// live, without a lock, at each use, so a change made in the options pages
// while the session runs is seen at the next link. The audit callback is a
// synchronous hand-off to the user-interface thread; no lock is held across
// it.
#pragma once

#include "engine/buffer_file.h"
#include "engine/url_record.h"
#include "html/local_naming.h"
#include "job/download_options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Sets of kinds to follow. Modes 2..4 always follow both; mode 1 follows
// only resources once the page lies at the depth limit.
inline constexpr int32_t FOLLOW_PAGES_AND_RESOURCES = URL_KIND_PAGE | URL_KIND_RESOURCE;
inline constexpr int32_t FOLLOW_RESOURCES_ONLY = URL_KIND_RESOURCE;

// The file-type filter: whether the DOWN_TYPES flags admit a URL of this type
// code. Images (0..5) need flag 1, ".zip"/".rar" (7) flag 2, audio and video
// (8..11) flag 3, ".swf" (12) flag 4, ".pdf" (13) flag 5, ".chm" (14) flag 6;
// ".txt" (6) and everything that is not a typed resource (URL_TYPE_NONE) are
// always admitted; any other code never is.
bool admitType(const DownloadOptions& options, int32_t typeCode);

// The link's host is the root's host or a host below it: both have at least
// two labels, and every label of the root equals the link's label at the
// same position counted from the top-level domain. Root "b.c" admits
// "a.b.c"; root "a.b.c" admits neither "d.b.c" nor "b.c".
bool sameHost(std::string_view rootUrl, std::string_view linkUrl);

// The link lies on the root's site: both have at least two labels, the same
// number of them, and the same top-level domain and name below it. Root
// "a.b.c" admits "d.b.c" but neither "b.c" nor "e.d.b.c".
bool sameSite(std::string_view rootUrl, std::string_view linkUrl);

// Whether `mode` follows the link `record` (parsed and classified): mode 1
// by the kinds to follow, modes 2..4 every resource and the pages on the
// root's host, site or with the phrase. No type filter, no file test.
bool followedInMode(const URL_RECORD& record, int32_t mode, int32_t kinds,
                    const DownloadOptions& options, std::string_view rootUrl);

// Whether a link to `record` is queued when its file does not exist yet:
// no "#", admitted by type, followed in the mode. Link rewriting asks this
// to decide between a local link and the target's web address.
bool followsLink(const URL_RECORD& record, int32_t mode, int32_t kinds,
                 const DownloadOptions& options, std::string_view rootUrl);

// What the filter needs of its session. Everything is borrowed from the
// session and must outlive the calls that use it.
struct LinkQueues {
    const DownloadOptions& options; // read live (DOWN_TYPES, URL_PHRASE, DOWN_LAY, ENABLE_EDIT)
    std::string_view rootUrl;       // the session's root URL text; empty in collection mode
    const NamingContext& naming;    // names the local file of each link
    CBufferFile& pageQueue;
    CBufferFile& resourceQueue;
    // True once the session has been stopped (its state is 0); checked before
    // each entry. An empty function never stops.
    std::function<bool()> stopped;
    // Asked for a page link whose local file (`path`) exists: true queues it
    // all the same (its links have yet to be followed). Empty: never.
    std::function<bool(const std::string& path)> followExisting{};
    // Whether anything exists at a local path; empty: PathEntryExists. The
    // session answers from what its job knows (KnownPaths).
    std::function<bool(const std::string& path)> exists{};
};

// Appends the accepted entries of `list`, in list order, each followed by
// "\n", to the queues, and empties `list`. An entry is skipped when its URL
// contains "#", when admitType refuses it, or when anything exists at its
// local path (unless it is a page link that followExisting asks for). Then,
// by `mode`:
//   1: a resource to the resource queue when `kinds` holds URL_KIND_RESOURCE,
//      a page to the page queue when `kinds` holds URL_KIND_PAGE;
//   2, 3, 4: a resource to the resource queue; anything else to the page
//      queue when sameHost, sameSite (with the root URL), or when the URL
//      contains URL_PHRASE (case-insensitively; an empty phrase admits none);
//   any other mode: nothing.
// When `stopped` reports a stop, the remaining entries are discarded.
//
// Depth bytes are kept. A depth beyond URL_MAX_DEPTH (a control byte 7..31
// in front of the URL, as a page at the deepest level gives its links) is
// written as URL_MAX_DEPTH, so that it is never taken for part of the URL.
void queueFoundLinks(std::vector<std::string>& list, int32_t mode, int32_t kinds,
                     const LinkQueues& queues);

// Hands the page's links that are waiting for the audit and the filter to
// the user and the queues.
//
// The page links the user audits and then the resource links are queued
// with queueFoundLinks. When `pageLinks` is empty nothing happens: the
// resource links stay in `resourceLinks` and are queued with those of the
// next page that yields page links. `audit` is called with the page links
// when the page's depth is less than DOWN_LAY and ENABLE_EDIT is 1; it may
// remove entries (what is left is queued) and may set ENABLE_EDIT to 0 for
// the rest of the run. An empty `audit` is never called.
void queueLinksOfPage(const URL_RECORD& page, int32_t mode, int32_t kinds,
                      std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks,
                      const LinkQueues& queues,
                      const std::function<void(std::vector<std::string>&)>& audit);

} // namespace lumetta

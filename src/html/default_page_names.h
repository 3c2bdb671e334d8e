// Names of the local files that stand for folder URLs.
//
// A URL that names a folder ("http://host/dir/") is stored as a numbered
// default page, "default0.html", "default1.html", ..., numbered in the order
// in which folder URLs are first named. The map from URL to name is
// process-wide: the fetcher, the link rewriter and the book writers of every
// session ask it, so that one URL always gives one file. It is replaced by an
// empty map when a crawl session starts, so numbering restarts at 0.
//
// Thread safety: every call takes the map's own lock; no other lock is held
// while it is taken.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// The default page name of `url`: the same name for the same URL until the
// map is replaced. http and https of one URL share a name, and the host is
// compared without regard to case, as local naming ignores both.
std::string DefaultPageName(std::string_view url);

// Discards the map and starts an empty one (numbering restarts at 0).
void ReplaceDefaultPageNames();

} // namespace lumetta

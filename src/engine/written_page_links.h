// A page written into the mirror before its session starts (the pages of a
// collection-mode start): where it lies and which of its links were written
// as local links. The session that fetches the targets takes such pages into
// its link repair and its page link journal (TWebSession::addWrittenPages),
// so that at the end of the job their links to files that never came go back
// to the web, as those of the pages it downloads itself do.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

struct WrittenPageLinks {
    // The page's absolute local path; empty when the page was not written.
    std::string localPath;
    // The URLs (no fragment) whose local files the page links to, in the
    // form whose local file the link names (LocalPathForUrl of FoldQuery).
    std::vector<std::string> localLinks;
};

} // namespace lumetta

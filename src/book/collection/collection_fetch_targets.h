// What the crawl session of a collection-mode start fetches: the page URLs
// of the collection (queued as they are) and the links gathered from the
// caught elements that the scope filter admits (download mode 1, pages and
// resources). A link in a written collection page becomes a local link only
// when its target is one of them, since only then will its file be there.
//
// The browser gives the gathered links resolved and encoded, and the
// collection lower-cases image and frame sources; a link in the caught HTML
// keeps the case and form the page wrote. Both are compared in the form
// link rewriting gives a target (LinkTargetOf), and a source value may also
// match a gathered link that was lower-cased, so that its local link names
// the file the crawl writes for the URL it was handed.
#pragma once

#include "book/collection/collection_outline.h"
#include "job/download_options.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace lumetta {

class CollectionFetchTargets {
public:
    CollectionFetchTargets() = default;
    // `options` decides what the scope filter admits (DOWN_TYPES).
    CollectionFetchTargets(const CollectionOutline& outline, const DownloadOptions& options);

    // The URL the session fetches for the link target `url` (a target's
    // url as LinkTargetOf gives it), as it was handed over; empty when the
    // target is not fetched. `lowerCased`: the value may name a target the
    // collection lower-cased (an image or frame source).
    std::string fetchedUrl(std::string_view url, bool lowerCased) const;

private:
    void add(const std::string& handed);

    std::unordered_map<std::string, std::string> exact_;  // target form -> handed URL
    std::unordered_map<std::string, std::string> folded_; // lower-cased form -> lower-case URL
};

} // namespace lumetta

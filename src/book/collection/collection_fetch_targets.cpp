#include "book/collection/collection_fetch_targets.h"

#include "engine/page_rewriting.h"
#include "engine/scope_rules.h"
#include "engine/url_record.h"
#include "html/encoding_labels.h"
#include "html/text_utils.h"

namespace lumetta {

CollectionFetchTargets::CollectionFetchTargets(const CollectionOutline& outline,
                                               const DownloadOptions& options) {
    // Page URLs go to the page queue as they are, without the filter.
    for (const CollectionOutline::Page& page : outline.pages) {
        add(page.url);
    }
    for (const CollectionOutline::Page& page : outline.pages) {
        for (const std::string& link : page.links) {
            if (followsLink(parseUrlLine(link), DOWN_MODE_ALL_LINKS, FOLLOW_PAGES_AND_RESOURCES,
                            options, {})) {
                add(link);
            }
        }
    }
}

void CollectionFetchTargets::add(const std::string& handed) {
    const LinkTarget target = LinkTargetOf(handed, handed, ENCODING_UTF8);
    if (target.use != LinkUse::Follow) {
        return;
    }
    exact_.emplace(target.url, handed);
    if (asciiLowered(handed) == handed) {
        folded_.emplace(asciiLowered(target.url), handed);
    }
}

std::string CollectionFetchTargets::fetchedUrl(std::string_view url, bool lowerCased) const {
    if (const auto found = exact_.find(std::string(url)); found != exact_.end()) {
        return found->second;
    }
    if (lowerCased) {
        if (const auto found = folded_.find(asciiLowered(url)); found != folded_.end()) {
            return found->second;
        }
    }
    return {};
}

} // namespace lumetta

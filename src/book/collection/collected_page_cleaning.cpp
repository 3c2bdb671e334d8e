#include "book/collection/collected_page_cleaning.h"

#include "engine/page_rewriting.h"
#include "html/encoding_labels.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "platform/path_entry.h"

#include <optional>
#include <unordered_set>

namespace lumetta {
namespace {

// The page as its saved text would load again; false when nothing is left.
bool readBack(CHtmlFile& page) {
    std::string text = page.Rendered();
    page.Clear();
    if (page.LoadBytes(text) == 0) {
        return true;
    }
    page.SetText(text);
    return false;
}

// The value a link becomes. A value that leads nowhere is a blank.
std::string newValue(const HTML_ITEM& item, std::string_view pageUrl,
                     const CollectionFetchTargets& targets, const NamingContext& naming,
                     bool source, std::string& localTarget) {
    const LinkTarget target = LinkTargetOf(pageUrl, item.value, ENCODING_UTF8);
    switch (target.use) {
    case LinkUse::Keep:
    case LinkUse::Other:
        return item.value;
    case LinkUse::Blank:
        return " ";
    case LinkUse::Follow:
        break;
    }
    std::string fetched = targets.fetchedUrl(target.url, source);
    if (fetched.empty() && PathEntryExists(LocalPathForUrl(naming, FoldQuery(target.url)))) {
        fetched = target.url;
    }
    if (!fetched.empty()) {
        if (std::optional<std::string> link = LocalLinkValue(pageUrl, fetched)) {
            localTarget = fetched;
            return AttributeText(*link + target.fragment, item.quote);
        }
    }
    if (target.writtenAbsolute) {
        return item.value;
    }
    return AttributeText(target.url + target.fragment, item.quote);
}

} // namespace

bool CleanCollectedPage(CHtmlFile& page, const DownloadOptions& options) {
    if (options.CLEAR_SCRIPT != 0 || options.CLEAR_NOSCRIPT != 0) {
        if (options.CLEAR_NOSCRIPT != 0) {
            page.RemoveElements("noscript");
        }
        if (options.CLEAR_SCRIPT != 0) {
            page.RemoveElements("script");
        }
        if (!readBack(page)) {
            return false;
        }
    }
    for (const auto& [flag, attribute] : PAGE_EVENT_ATTRIBUTES) {
        if (options.*flag != 0) {
            page.RemoveAttributeValues(attribute);
        }
    }
    return readBack(page);
}

std::vector<std::string> RewriteCollectedLinks(CHtmlFile& page, std::string_view pageUrl,
                                               const CollectionFetchTargets& targets,
                                               const NamingContext& naming) {
    std::vector<std::string> localLinks;
    std::unordered_set<std::string> listed;
    for (const std::string_view attribute : {"href", "src"}) {
        const bool source = attribute == "src";
        for (HTML_ITEM& item : page.GetAttributes(attribute)) {
            std::string localTarget;
            std::string value = newValue(item, pageUrl, targets, naming, source, localTarget);
            if (value != item.value) {
                item.SetValue(value);
            }
            if (!localTarget.empty() && listed.insert(localTarget).second) {
                localLinks.push_back(std::move(localTarget));
            }
        }
    }
    return localLinks;
}

} // namespace lumetta

#include "engine/scope_rules.h"

#include "html/query_folding.h"
#include "html/text_utils.h"
#include "platform/path_entry.h"

namespace lumetta {
namespace {

// Index of the DOWN_TYPES flag that admits `typeCode`; -1 for a code that is
// always admitted, -2 for one that never is.
constexpr int ALWAYS = -1;
constexpr int NEVER = -2;

int typeFlagIndex(int32_t typeCode) {
    switch (typeCode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return 1;       // images
    case 6:             // ".txt"
    case URL_TYPE_NONE: // pages and everything untyped
        return ALWAYS;
    case 7:
        return 2; // ".zip", ".rar"
    case 8:
    case 9:
    case 10:
    case 11:
        return 3; // audio and video
    case 12:
        return 4; // ".swf"
    case 13:
        return 5; // ".pdf"
    case 14:
        return 6; // ".chm"
    default:
        return NEVER;
    }
}

// At least two labels on each side, or the comparison is refused.
bool bothHaveTwoLabels(const std::vector<std::string>& root, const std::vector<std::string>& link) {
    return root.size() >= 2 && link.size() >= 2;
}

// A control byte beyond the largest depth in front of the URL is a depth
// that a queue line cannot carry; it becomes the largest depth, so that the
// line still parses as depth plus URL.
void clampDepthByte(std::string& entry) {
    if (entry.empty()) {
        return;
    }
    const auto first = static_cast<unsigned char>(entry.front());
    if (first > URL_MAX_DEPTH && first < 0x20) {
        entry.front() = static_cast<char>(URL_MAX_DEPTH);
    }
}

// The queue that takes `record` in `mode`, or null when it is not followed.
CBufferFile* targetQueue(const URL_RECORD& record, int32_t mode, int32_t kinds,
                         const LinkQueues& queues) {
    if (!followedInMode(record, mode, kinds, queues.options, queues.rootUrl)) {
        return nullptr;
    }
    return record.kind == URL_KIND_RESOURCE ? &queues.resourceQueue : &queues.pageQueue;
}

} // namespace

bool admitType(const DownloadOptions& options, int32_t typeCode) {
    const int index = typeFlagIndex(typeCode);
    if (index == ALWAYS) {
        return true;
    }
    if (index == NEVER) {
        return false;
    }
    return options.DOWN_TYPES[static_cast<std::size_t>(index)] == 1;
}

bool followedInMode(const URL_RECORD& record, int32_t mode, int32_t kinds,
                    const DownloadOptions& options, std::string_view rootUrl) {
    const bool resource = record.kind == URL_KIND_RESOURCE;
    if (mode == DOWN_MODE_ALL_LINKS) {
        if (resource) {
            return (kinds & URL_KIND_RESOURCE) != 0;
        }
        return record.kind == URL_KIND_PAGE && (kinds & URL_KIND_PAGE) != 0;
    }
    if (mode < DOWN_MODE_SAME_HOST || mode > DOWN_MODE_URL_PHRASE) {
        return false;
    }
    // Modes 2..4 follow every resource and filter the rest.
    if (resource) {
        return true;
    }
    if (mode == DOWN_MODE_SAME_HOST) {
        return sameHost(rootUrl, record.text);
    }
    if (mode == DOWN_MODE_SAME_SITE) {
        return sameSite(rootUrl, record.text);
    }
    // An empty phrase admits no page: every URL "contains" the empty text,
    // and following all of them would crawl the whole web.
    const std::string& phrase = options.URL_PHRASE;
    return !phrase.empty() && findNoCase(record.text, phrase) != std::string_view::npos;
}

bool followsLink(const URL_RECORD& record, int32_t mode, int32_t kinds,
                 const DownloadOptions& options, std::string_view rootUrl) {
    return record.text.find('#') == std::string::npos && admitType(options, record.typeCode) &&
           followedInMode(record, mode, kinds, options, rootUrl);
}

namespace {

// The labels of the root's host. A crawl asks about one root for every
// link it finds, so each thread keeps the last root's labels.
const std::vector<std::string>& rootLabels(std::string_view rootUrl) {
    // The empty root's labels are none, so the first root is never taken
    // for the empty one.
    thread_local std::string lastRoot;
    thread_local std::vector<std::string> labels;
    if (lastRoot != rootUrl) {
        labels = hostLabels(rootUrl);
        lastRoot.assign(rootUrl);
    }
    return labels;
}

} // namespace

bool sameHost(std::string_view rootUrl, std::string_view linkUrl) {
    const std::vector<std::string>& root = rootLabels(rootUrl);
    const std::vector<std::string> link = hostLabels(linkUrl);
    if (!bothHaveTwoLabels(root, link) || link.size() < root.size()) {
        return false;
    }
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (root[i] != link[i]) {
            return false;
        }
    }
    return true;
}

bool sameSite(std::string_view rootUrl, std::string_view linkUrl) {
    const std::vector<std::string>& root = rootLabels(rootUrl);
    const std::vector<std::string> link = hostLabels(linkUrl);
    if (!bothHaveTwoLabels(root, link) || link.size() != root.size()) {
        return false;
    }
    return root[0] == link[0] && root[1] == link[1];
}

void queueFoundLinks(std::vector<std::string>& list, int32_t mode, int32_t kinds,
                     const LinkQueues& queues) {
    // The accepted entries reach each queue in one write, in list order.
    std::vector<std::string> pages;
    std::vector<std::string> resources;
    for (std::string& entry : list) {
        if (queues.stopped && queues.stopped()) {
            break;
        }
        clampDepthByte(entry);
        const URL_RECORD record = parseUrlLine(entry);
        if (record.text.find('#') != std::string::npos) {
            continue;
        }
        if (!admitType(queues.options, record.typeCode)) {
            continue;
        }
        CBufferFile* queue = targetQueue(record, mode, kinds, queues);
        if (queue == nullptr) {
            continue;
        }
        const std::string path = LocalPathForUrl(queues.naming, FoldQuery(record.text));
        const bool present = queues.exists ? queues.exists(path) : PathEntryExists(path);
        if (present &&
            !(queue == &queues.pageQueue && queues.followExisting && queues.followExisting(path))) {
            continue;
        }
        entry.push_back('\n');
        (queue == &queues.pageQueue ? pages : resources).push_back(std::move(entry));
    }
    if (!pages.empty()) {
        queues.pageQueue.appendAll(pages);
    }
    if (!resources.empty()) {
        queues.resourceQueue.appendAll(resources);
    }
    list.clear();
}

void queueLinksOfPage(const URL_RECORD& page, int32_t mode, int32_t kinds,
                      std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks,
                      const LinkQueues& queues,
                      const std::function<void(std::vector<std::string>&)>& audit) {
    if (pageLinks.empty()) {
        return;
    }
    if (audit && page.depth < queues.options.DOWN_LAY && queues.options.ENABLE_EDIT == 1) {
        audit(pageLinks);
    }
    queueFoundLinks(pageLinks, mode, kinds, queues);
    queueFoundLinks(resourceLinks, mode, kinds, queues);
}

} // namespace lumetta

/*
 * Keeps the caught pages in a vector of key and page pairs, whose order is also the order of the
 * lists made from it. Lookups walk the vector from the front, by key, URL or page address. The
 * pages sit behind unique_ptr, so their addresses survive growth and erasure in the vector, and a
 * pointer handed out stays valid until its own page is removed.
 */
#include "browser/collection.h"

#include "engine/url_record.h"

#include <algorithm>

namespace lumetta::ui {

std::vector<Collection::Entry>::const_iterator Collection::find(TreeKey key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [key](const Entry& entry) { return entry.first == key; });
}

CollectedPage* Collection::addPage(TreeKey key, std::unique_ptr<CollectedPage> page) {
    // Keys must stay unique, because find stops at the first match. The argument already owns the
    // page, so a refused page is destroyed.
    if (key == nullptr || page == nullptr || find(key) != entries_.end()) {
        return nullptr;
    }
    entries_.emplace_back(key, std::move(page));
    return entries_.back().second.get();
}

CollectedPage* Collection::findPageByUrl(std::string_view url) const {
    for (const Entry& entry : entries_) {
        if (entry.second->url == url) {
            return entry.second.get();
        }
    }
    return nullptr;
}

CollectedPage* Collection::findPage(TreeKey key) const {
    // addPage and rekeyPage refuse null keys, so no page can be stored under one.
    if (key == nullptr) {
        return nullptr;
    }
    const auto it = find(key);
    return it == entries_.end() ? nullptr : it->second.get();
}

TreeKey Collection::keyOf(const CollectedPage* page) const {
    for (const Entry& entry : entries_) {
        if (entry.second.get() == page) {
            return entry.first;
        }
    }
    return nullptr;
}

bool Collection::removeElement(CollectedPage& page, const CollectedElement* element) {
    auto& elements = page.elements;
    const auto it = std::find_if(elements.begin(), elements.end(),
                                 [element](const auto& held) { return held.get() == element; });
    if (it == elements.end()) {
        return false;
    }
    // The later elements move up and keep their catch order. `element` dangles from here on.
    elements.erase(it);
    return true;
}

bool Collection::removePage(TreeKey key) {
    if (key == nullptr) {
        return false;
    }
    const auto it = find(key);
    if (it == entries_.end()) {
        return false;
    }
    entries_.erase(it);
    return true;
}

bool Collection::removePage(const CollectedPage* page) {
    // Found by the page itself: its node may be gone already.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [page](const Entry& entry) { return entry.second.get() == page; });
    if (page == nullptr || it == entries_.end()) {
        return false;
    }
    entries_.erase(it);
    return true;
}

bool Collection::rekeyPage(const CollectedPage* page, TreeKey newKey) {
    if (page == nullptr || newKey == nullptr) {
        return false;
    }
    const auto taken = find(newKey);
    if (taken != entries_.end()) {
        // Giving a page the key it already has succeeds without a change; a key held by another
        // page is refused, which keeps keys unique.
        return taken->second.get() == page;
    }
    for (Entry& entry : entries_) {
        if (entry.second.get() == page) {
            entry.first = newKey;
            return true;
        }
    }
    return false;
}

std::vector<std::string> Collection::pageUrlList() const {
    std::vector<std::string> urls;
    urls.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        urls.push_back(entry.second->url);
    }
    return urls;
}

std::string fetchedTarget(const std::string& link) {
    // Without a "#", find returns npos and substr keeps the whole link. "page.html#top" gives
    // "page.html", and "#top" gives an empty string.
    return link.substr(0, link.find('#'));
}

std::vector<std::string> Collection::linkList() const {
    // Collected links are handed to the crawl as links found on a page of
    // the first level.
    constexpr uint8_t COLLECTED_LINK_DEPTH = 1;
    std::vector<std::string> lines;
    for (const Entry& entry : entries_) {
        for (const auto& element : entry.second->elements) {
            for (const std::string& link : element->links) {
                const std::string target = fetchedTarget(link);
                // Only empty targets are dropped, not repeated ones: "a.html#x" and "a.html#y"
                // give two equal lines.
                if (!target.empty()) {
                    lines.push_back(urlLine(target, COLLECTED_LINK_DEPTH));
                }
            }
        }
    }
    return lines;
}

} // namespace lumetta::ui

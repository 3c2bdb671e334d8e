// The collection: every page caught in collection mode, in the order the
// pages were first caught, each paired with its node in the collection tree.
//
// The collection owns its pages (and through them their elements); removing
// a page or an element deletes it. It is not saved anywhere: it lives as
// long as the collection bar, which lives as long as the program.
// User-interface thread only.
#pragma once

#include "browser/collected_page.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta::ui {

class Collection {
public:
    using Entry = std::pair<TreeKey, std::unique_ptr<CollectedPage>>;

    // Appends `page` under its tree node `key`. Refused (null) when the key
    // is null or already keys a page, or when there is no page.
    CollectedPage* addPage(TreeKey key, std::unique_ptr<CollectedPage> page);

    // The first page whose URL equals `url` exactly (letter case counts).
    CollectedPage* findPageByUrl(std::string_view url) const;
    // The page keyed by `key`; null when none is.
    CollectedPage* findPage(TreeKey key) const;
    // The key of `page`; null when the collection does not hold it.
    TreeKey keyOf(const CollectedPage* page) const;

    // Takes `element` out of `page` and deletes it. The page stays, even
    // when it is left without elements. False when the page does not hold it.
    bool removeElement(CollectedPage& page, const CollectedElement* element);
    // Takes the page out of the collection and deletes it with its elements.
    // False when there is no such page.
    bool removePage(TreeKey key);
    bool removePage(const CollectedPage* page);
    // Gives `page` the key `newKey`; its place in the list stays. False when
    // the collection does not hold the page or another page has `newKey`.
    bool rekeyPage(const CollectedPage* page, TreeKey newKey);

    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }

    // The URL of every page, in collection order.
    std::vector<std::string> pageUrlList() const;
    // For every page in collection order, every element in catch order,
    // every link in link order: the link as a URL line of depth 1.
    // A link's fragment names a place in its target, which is fetched
    // without it (the crawl skips URLs with "#"); a link that is only a
    // fragment names nothing to fetch and is left out.
    std::vector<std::string> linkList() const;

private:
    std::vector<Entry>::const_iterator find(TreeKey key) const;

    std::vector<Entry> entries_;
};

// What the crawl fetches for a collected link: the link without its
// fragment; empty when nothing is left.
std::string fetchedTarget(const std::string& link);

} // namespace lumetta::ui

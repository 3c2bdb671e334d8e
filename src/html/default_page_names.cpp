#include "html/default_page_names.h"

#include "html/link_resolution.h"
#include "html/url_split.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace lumetta {
namespace {

using NameMap = std::unordered_map<std::string, std::string>;

struct DefaultPageNameMap {
    std::mutex lock;
    std::unique_ptr<NameMap> names = std::make_unique<NameMap>();
};

DefaultPageNameMap& theMap() {
    static DefaultPageNameMap map;
    return map;
}

// The URL as local naming sees it: canonical (so "http://host" and
// "http://host/" are one URL), no difference between http and https, host in
// lower case.
std::string namingKey(std::string_view url) {
    std::string key = CanonicalizeUrl(url);
    if (key.empty()) {
        key = url;
    }
    LowerSchemeAndHost(key);
    if (key.starts_with("https://")) {
        key.erase(4, 1);
    }
    return key;
}

} // namespace

std::string DefaultPageName(std::string_view url) {
    std::string key = namingKey(url);
    DefaultPageNameMap& map = theMap();
    std::lock_guard guard(map.lock);
    auto found = map.names->find(key);
    if (found != map.names->end()) {
        return found->second;
    }
    char name[32];
    std::snprintf(name, sizeof name, "default%zu.html", map.names->size());
    map.names->emplace(std::move(key), name);
    return name;
}

void ReplaceDefaultPageNames() {
    auto fresh = std::make_unique<NameMap>();
    DefaultPageNameMap& map = theMap();
    std::lock_guard guard(map.lock);
    map.names.swap(fresh);
}

} // namespace lumetta

// The collection as the collection pages read it: the page nodes of the
// collection tree in tree order (a node without a collected page is not
// listed), each with its page's URL and name and the HTML of its caught
// elements in the tree order of their nodes.
//
// The collection itself lives with the browser; it hands this plain copy to
// the writers, which run before the crawl session that fetches the links.
// Text is UTF-8, as the browser gives it.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

struct CollectionOutline {
    struct Page {
        std::string url;  // the document URL the browser reported
        std::string name; // the page's name (its title, or "Page%d")
        std::vector<std::string> elementHtml;
        // The links gathered from the page's elements (by their catch
        // types), in element order, as they are handed to the crawl session
        // (without the depth byte). A link in the written page is a local
        // link only when the session fetches its target: one of these (or
        // a page URL of the collection), or a file in the mirror already.
        std::vector<std::string> links = {};
    };
    std::vector<Page> pages;
};

} // namespace lumetta

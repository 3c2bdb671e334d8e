// The records of the collection: a caught page and the elements caught on it.
//
// A page is known by the document URL the browser reported and owns its
// elements, in catch order. Each record also remembers its node in the
// collection tree (a TreeKey): the collection finds a page by it, and the
// tree finds a record from its node. Plain data, no widgets; user-interface
// thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta::ui {

// The handle of a node of the collection tree. The records only store and
// compare it; they never follow it.
using TreeKey = const void*;

struct CollectedPage;

struct CollectedElement {
    std::string html;               // the outer HTML at catch time
    std::vector<std::string> links; // gathered by the catch type, in document order
    CollectedPage* page = nullptr;  // the page that owns the element
    TreeKey treeItem = nullptr;     // its node in the collection tree
    std::string name;               // the inner text, trimmed, or "Anchor%d"
};

struct CollectedPage {
    std::string url;  // the document URL as the browser reported it
    std::string name; // the document title, trimmed, or "Page%d"
    std::vector<std::unique_ptr<CollectedElement>> elements; // in catch order

    // Whether an element with `html` would repeat what the page holds: the
    // HTML of an element already caught contains it, or it contains the
    // HTML of an element already caught (plain byte-wise substring tests).
    bool overlapsCaught(std::string_view html) const;

    // Takes `element`, makes this page its owner and appends it.
    CollectedElement& appendElement(std::unique_ptr<CollectedElement> element);
};

} // namespace lumetta::ui

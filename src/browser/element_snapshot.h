// What the browser reports about one element of the page shown: the values
// the collection records when the element is caught and the property sheet
// shows. The browser reads them from the document at that moment; once
// here they are plain data (nothing in them is ever run).
#pragma once

#include <QMetaType>

#include <string>
#include <vector>

namespace lumetta::ui {

// One element as the link gathering sees it.
struct ElementNode {
    std::string tag;  // lower-case tag name: "a", "img", "link", "frame", "iframe", ...
    std::string href; // the href the document reports (anchors, link elements), or empty
    std::string src;  // the src the document reports (images, frames), or empty
    std::string rel;  // the rel attribute (link elements), or empty
};

struct ElementSnapshot {
    ElementNode self;
    std::string outerHtml;
    std::string innerHtml;
    std::string innerText;
    // The element's descendants in document order.
    std::vector<ElementNode> descendants;
    // Offsets relative to the element's offset parent.
    int offsetLeft = 0;
    int offsetTop = 0;
    int offsetWidth = 0;
    int offsetHeight = 0;
};

} // namespace lumetta::ui

// Carried by the browser's catch signal.
Q_DECLARE_METATYPE(lumetta::ui::ElementSnapshot)

/*
 * Collects the URLs of a caught element and its descendants into the caller's list. GatherLinks
 * handles the element itself first and then passes each descendant to gatherDescendant, where the
 * tag picks a single branch, so a node gives at most one link.
 */
#include "browser/link_gathering.h"

#include "html/text_utils.h"

#include <string_view>

namespace lumetta::ui {
namespace {

constexpr std::string_view BLANK_PAGE = "about:blank";

// Turns "about:blankpics/a.png" into "pics/a.png". The match is case-sensitive.
std::string withoutBlankPage(std::string_view value) {
    std::string text(value);
    for (std::size_t at = text.find(BLANK_PAGE); at != std::string::npos;
         at = text.find(BLANK_PAGE, at)) {
        text.erase(at, BLANK_PAGE.size());
    }
    return text;
}

// Image and frame sources are stored lower-cased.
std::string sourceLink(std::string_view src) {
    // Lowering comes first, so "About:Blank" is removed from sources as well.
    return withoutBlankPage(asciiLowered(src));
}

void addIfNotEmpty(std::string link, std::vector<std::string>& links) {
    if (!link.empty()) {
        links.push_back(std::move(link));
    }
}

// The tag argument must be lower case, since only the node's tag is lowered.
bool isTag(const ElementNode& node, std::string_view tag) {
    return asciiLowered(node.tag) == tag;
}

bool takesAnchors(int type) {
    return type == CATCH_ALL_LINKS || type == CATCH_PAGE_LINKS;
}

bool takesImages(int type) {
    return type == CATCH_ALL_LINKS || type == CATCH_SOURCE_LINKS;
}

void gatherDescendant(const ElementNode& node, int type, std::vector<std::string>& links) {
    if (isTag(node, "a")) {
        if (!takesAnchors(type)) {
            return;
        }
        std::string href = withoutBlankPage(node.href);
        // Tested after the blank-page text is gone, so "about:blankmailto:x" is skipped too.
        if (href.starts_with("mailto:") || href.find("javascript:") != std::string::npos) {
            return;
        }
        addIfNotEmpty(std::move(href), links);
    } else if (isTag(node, "img")) {
        if (takesImages(type)) {
            addIfNotEmpty(sourceLink(node.src), links);
        }
    } else if (isTag(node, "link")) {
        if (takesAnchors(type) && asciiLowered(node.rel) == "stylesheet") {
            addIfNotEmpty(withoutBlankPage(node.href), links);
        }
    } else if (isTag(node, "frame") || isTag(node, "iframe")) {
        // Narrower than takesImages: type 1 takes images but leaves frames out.
        if (type == CATCH_SOURCE_LINKS) {
            addIfNotEmpty(sourceLink(node.src), links);
        }
    }
}

} // namespace

bool GatherLinks(const ElementSnapshot& element, int type, std::vector<std::string>& links) {
    if (type == CATCH_TEXT_ONLY) {
        return true;
    }
    // The caught element itself: an anchor's href goes in unfiltered.
    if (takesAnchors(type) && isTag(element.self, "a")) {
        addIfNotEmpty(element.self.href, links);
    }
    if (takesImages(type) && isTag(element.self, "img")) {
        addIfNotEmpty(sourceLink(element.self.src), links);
    }
    for (const ElementNode& node : element.descendants) {
        gatherDescendant(node, type, links);
    }
    // Looks at the whole list, so links left from an earlier call give true even when this element
    // adds none.
    return !links.empty();
}

} // namespace lumetta::ui

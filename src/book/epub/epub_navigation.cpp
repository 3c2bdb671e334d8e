/*
 * Turns one tree of NavEntry into two documents, each built as a string. NavigationDocument walks
 * the tree with appendList, which nests lists as the entries nest. NcxDocument first measures the
 * tree with depthOf for its head, then walks it with appendPoints, which numbers the points and
 * uses firstHref to give sections a target. The walks start at depth 1 and stop descending at
 * MAX_NAV_DEPTH, and text from the caller passes through XmlText before it is written.
 */
#include "book/epub/epub_navigation.h"

#include "book/epub/epub_xml_text.h"

#include <algorithm>
#include <map>

namespace lumetta {
namespace {

// Nesting written; deeper sections are flattened into the last level.
constexpr int MAX_NAV_DEPTH = 64;

void appendList(std::string& out, const std::vector<NavEntry>& entries, int depth) {
    out += "<ol>\n";
    for (const NavEntry& entry : entries) {
        out += "<li>";
        if (entry.href.empty()) {
            out += "<span>" + XmlText(entry.label) + "</span>";
        } else {
            out += "<a href=\"" + XmlText(entry.href, true) + "\">" + XmlText(entry.label) + "</a>";
        }
        // Testing for children keeps an empty list from being written under a page.
        if (!entry.children.empty() && depth < MAX_NAV_DEPTH) {
            out += "\n";
            appendList(out, entry.children, depth + 1);
        }
        out += "</li>\n";
    }
    out += "</ol>\n";
}

// Searches depth first, the entry's own href before its children's, so a section gets the first
// page below it in reading order. An empty result means that nothing in the whole subtree has an
// href.
std::string firstHref(const NavEntry& entry) {
    if (!entry.href.empty()) {
        return entry.href;
    }
    for (const NavEntry& child : entry.children) {
        if (std::string href = firstHref(child); !href.empty()) {
            return href;
        }
    }
    return {};
}

// Numbers the navPoints; points at one target share its play order,
// numbered by first appearance.
struct PointNumbers {
    int points = 0;
    std::map<std::string, int> playOrders;
};

void appendPoints(std::string& out, const std::vector<NavEntry>& entries, PointNumbers& numbers,
                  int depth) {
    for (const NavEntry& entry : entries) {
        const std::string href = firstHref(entry);
        // Skipping the entry loses no page, since its subtree holds none.
        if (href.empty()) {
            continue;
        }
        // Counted before the children are visited, so ids follow document order and stay unique
        // even where play orders repeat.
        ++numbers.points;
        // emplace leaves an existing entry alone, so a repeated href keeps its first number. A
        // section holding pages a and b gives np1 with play order 1 (pointing at a), np2 for a
        // with 1 again, and np3 for b with 2.
        const int playOrder =
            numbers.playOrders.emplace(href, static_cast<int>(numbers.playOrders.size()) + 1)
                .first->second;
        out += "<navPoint id=\"np" + std::to_string(numbers.points) + "\" playOrder=\"" +
               std::to_string(playOrder) + "\"><navLabel><text>" + XmlText(entry.label) +
               "</text></navLabel><content src=\"" + XmlText(href, true) + "\"/>";
        if (depth < MAX_NAV_DEPTH) {
            out += "\n";
            appendPoints(out, entry.children, numbers, depth + 1);
        }
        out += "</navPoint>\n";
    }
}

int depthOf(const std::vector<NavEntry>& entries, int depth) {
    // An empty list adds no level, hence depth - 1: a single page without children asks for depth
    // 2, gets 1 back, and the result is 1.
    int deepest = entries.empty() ? depth - 1 : depth;
    for (const NavEntry& entry : entries) {
        if (depth < MAX_NAV_DEPTH) {
            deepest = std::max(deepest, depthOf(entry.children, depth + 1));
        }
    }
    return deepest;
}

} // namespace

std::string NavigationDocument(const std::string& title, const std::string& language,
                               const std::vector<NavEntry>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                      "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
                      XmlText(language, true) + "\" xml:lang=\"" + XmlText(language, true) +
                      "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" + XmlText(title) +
                      "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" +
                      XmlText(title) + "</h1>\n";
    if (entries.empty()) {
        // A toc needs a list with an entry; a book always has its first page.
        out += "<ol><li><span>" + XmlText(title) + "</span></li></ol>\n";
    } else {
        appendList(out, entries, 1);
    }
    out += "</nav>\n</body>\n</html>\n";
    return out;
}

std::string NcxDocument(const std::string& title, const std::string& identifier,
                        const std::vector<NavEntry>& entries) {
    // depthOf gives 0 for an empty tree, which max raises to 1.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                      "<head>\n<meta name=\"dtb:uid\" content=\"" +
                      XmlText(identifier, true) + "\"/>\n<meta name=\"dtb:depth\" content=\"" +
                      std::to_string(std::max(1, depthOf(entries, 1))) +
                      "\"/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                      "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n"
                      "<docTitle><text>" +
                      XmlText(title) + "</text></docTitle>\n<navMap>\n";
    // One counter object is passed by reference through the whole recursion, so numbering runs on
    // across branches and starts afresh for each document.
    PointNumbers numbers;
    appendPoints(out, entries, numbers, 1);
    out += "</navMap>\n</ncx>\n";
    return out;
}

} // namespace lumetta

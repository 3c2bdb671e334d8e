// The tables of contents of an EPUB book: the navigation document
// (nav.xhtml) that EPUB 3 readers show, and the NCX (toc.ncx) that older
// readers read. Both come from one tree of entries: the folders of the
// mirror as sections, the pages as entries under their titles.
#pragma once

#include <string>
#include <vector>

namespace lumetta {

struct NavEntry {
    std::string label;
    std::string href; // relative to the navigation files; empty for a section
    std::vector<NavEntry> children;
};

// The navigation document: a "toc" nav with a nested ordered list. A
// section is a span with its entries below it.
std::string NavigationDocument(const std::string& title, const std::string& language,
                               const std::vector<NavEntry>& entries);

// The NCX: one navPoint per entry, numbered in reading order; a section
// points at the first page it holds. `identifier` is the book's.
std::string NcxDocument(const std::string& title, const std::string& identifier,
                        const std::vector<NavEntry>& entries);

} // namespace lumetta

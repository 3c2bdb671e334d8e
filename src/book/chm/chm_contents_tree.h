// The contents tree of a book: the files and folders of the source folder
// that a book lists, in the order it lists them. The help book writes it
// as its contents file; the EPUB book takes its page order and navigation
// from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetta {

struct ContentsEntry {
    std::string path;    // absolute, "/" separated
    std::string name;    // what the book shows for it
    bool folder = false; // a folder: `children` are its entries
    bool page = false;   // a file that IsPageFile finds to be a page
    std::vector<ContentsEntry> children;
};

// Names an entry: a folder (page false) or a file of the walk. Nothing
// leaves a file out of the tree; a folder is always listed.
using ContentsNamer =
    std::function<std::optional<std::string>(const std::string& path, bool folder, bool page)>;

// Deepest folder nesting the walk descends into; deeper folders are listed
// without their contents.
inline constexpr int MAX_CONTENTS_DEPTH = 128;

// The entries of `folder`, depth first, sorted by name (byte order). A
// folder gets an entry even when empty. A file is listed unless it is a
// partial download (IsPartialDownloadName), its extension is one of
// CONTENTS_SKIPPED_EXTENSIONS, it has no content (FileHasContent), or the
// namer gives no name. Symbolic links, devices and pipes are never listed:
// the book holds only what lies inside the folder.
std::vector<ContentsEntry> ContentsTree(const std::string& folder, const ContentsNamer& namer);

} // namespace lumetta

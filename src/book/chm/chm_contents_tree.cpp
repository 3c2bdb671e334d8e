/*
 * Walks a source folder recursively and builds the tree of entries a book lists. Each folder level
 * is read and sorted in full before any of its entries is examined, so no directory handle stays
 * open during the descent. Files pass the cheap name tests before the content test, and the namer
 * has the last word on them.
 */
#include "book/chm/chm_contents_tree.h"

#include "book/chm/chm_entry_names.h"
#include "book/chm/chm_project_writer.h"
#include "engine/partial_download.h"
#include "html/page_file.h"

#include <algorithm>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace lumetta {
namespace {

std::string_view extensionOf(std::string_view name) {
    // The result keeps its dot: "a.tar.gz" gives ".gz", and a name without a dot gives an empty
    // view.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool skippedByExtension(std::string_view name) {
    const std::string_view extension = extensionOf(name);
    return std::find(CONTENTS_SKIPPED_EXTENSIONS.begin(), CONTENTS_SKIPPED_EXTENSIONS.end(),
                     extension) != CONTENTS_SKIPPED_EXTENSIONS.end();
}

std::vector<std::string> sortedFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened reads as empty, so it still gets its entry, without children.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    // readdir gives names in no set order; sorting makes the same folder give the same book.
    std::sort(names.begin(), names.end());
    return names;
}

void walkFolder(const std::string& folder, const ContentsNamer& namer, int depth,
                std::vector<ContentsEntry>& entries) {
    for (const std::string& name : sortedFolderNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link is neither a folder nor a regular file
        // below, and a link back to a parent cannot make the walk loop.
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            ContentsEntry entry{path, namer(path, true, false).value_or(name), true, false, {}};
            // Entries of the start folder have depth 0, so a folder met at depth 128 is listed but
            // not opened.
            if (depth < MAX_CONTENTS_DEPTH) {
                walkFolder(path, namer, depth + 1, entry.children);
            }
            entries.push_back(std::move(entry));
            continue;
        }
        // A partial file is a download that never ended (an interrupted
        // run left it): no part of the book.
        if (!S_ISREG(info.st_mode) || IsPartialDownloadName(name) || skippedByExtension(name) ||
            !FileHasContent(path)) {
            continue;
        }
        const bool page = IsPageFile(path);
        std::optional<std::string> entryName = namer(path, false, page);
        if (!entryName) {
            continue;
        }
        entries.push_back(ContentsEntry{path, std::move(*entryName), false, page, {}});
    }
}

} // namespace

std::vector<ContentsEntry> ContentsTree(const std::string& folder, const ContentsNamer& namer) {
    std::string start = folder;
    while (start.size() > 1 && start.back() == '/') {
        start.pop_back();
    }
    std::vector<ContentsEntry> entries;
    walkFolder(start, namer, 0, entries);
    return entries;
}

} // namespace lumetta

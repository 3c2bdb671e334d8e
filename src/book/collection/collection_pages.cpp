#include "book/collection/collection_pages.h"

#include "book/collection/collected_page_cleaning.h"
#include "book/collection/collected_page_text.h"
#include "book/text/text_conversion.h"
#include "html/folder_paths.h"
#include "html/html_file.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "platform/path_entry.h"

#include <fstream>
#include <mutex>

namespace lumetta {
namespace {

struct CollectionOutput {
    std::mutex lock;
    std::vector<std::string> pages;
    std::string indexPage;
    std::vector<WrittenPageLinks> pageLinks;
};

CollectionOutput& output() {
    static CollectionOutput instance;
    return instance;
}

// The folder without its trailing "/", as a naming context holds it.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// `text` with every "\n" written as CR LF, as the book files are.
bool writeWithCrLf(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (char c : text) {
        if (c == '\n') {
            out.put('\r');
        }
        out.put(c);
    }
    out.close();
    return static_cast<bool>(out);
}

void recordPage(const WrittenPageLinks& written) {
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    results.pages.push_back(written.localPath);
    if (written.localPath.empty()) {
        return;
    }
    for (WrittenPageLinks& earlier : results.pageLinks) {
        if (earlier.localPath == written.localPath) {
            earlier = written;
            return;
        }
    }
    results.pageLinks.push_back(written);
}

} // namespace

int WriteCollectionIndex(const CollectionOutline& outline, const std::string& folder) {
    if (outline.pages.size() < 2 || folder.empty()) {
        return 1;
    }
    const std::string source = withoutTrailingSlash(folder);
    EnsureFolder(source);
    const std::string path = source + "/" + std::string(COLLECTION_INDEX_NAME);
    if (!PathEntryExists(path)) {
        writeWithCrLf(path, CollectionIndexText(outline));
    }
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    results.indexPage = path;
    return 2;
}

int WriteCollection(const CollectionOutline& outline, const std::string& folder,
                    const DownloadOptions& options, const SystemOptions& system,
                    bool sessionCurrent) {
    if (outline.pages.empty()) {
        return 1;
    }
    EnsureFolder(withoutTrailingSlash(folder));
    const CollectionFetchTargets targets(outline, options);
    for (const CollectionOutline::Page& page : outline.pages) {
        recordPage(WriteCollectedPage(page, folder, options, system, sessionCurrent, targets));
    }
    return 0;
}

WrittenPageLinks WriteCollectedPage(const CollectionOutline::Page& page, const std::string& folder,
                                    const DownloadOptions& options, const SystemOptions& system,
                                    bool sessionCurrent, const CollectionFetchTargets& targets) {
    WrittenPageLinks written;
    if (sessionCurrent) {
        return written;
    }
    const NamingContext naming{withoutTrailingSlash(folder)};
    const std::string path = LocalPathForUrl(naming, FoldQuery(page.url));
    if (path.empty() || EnsureFolder(FolderOfPath(path)) == 0) {
        return written;
    }
    CHtmlFile html;
    html.SetText(CollectedPageText(page.elementHtml));
    html.ReplaceNulBytes();
    std::vector<std::string> localLinks;
    if (CleanCollectedPage(html, options)) {
        localLinks = RewriteCollectedLinks(html, page.url, targets, naming);
    }
    if (html.Save(path) != 0) {
        return written;
    }
    if (wantsTextOutput(system)) {
        WritePageText(naming.sourceFolder + "/", path);
    }
    written.localPath = path;
    written.localLinks = std::move(localLinks);
    return written;
}

void ClearCollectionOutput() {
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    results.pages.clear();
    results.indexPage.clear();
    results.pageLinks.clear();
}

std::vector<std::string> CollectedPages() {
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    return results.pages;
}

std::string CollectionIndexPage() {
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    return results.indexPage;
}

std::vector<WrittenPageLinks> CollectedPageLinks() {
    CollectionOutput& results = output();
    std::lock_guard guard(results.lock);
    return results.pageLinks;
}

} // namespace lumetta

#include "engine/link_repair.h"

#include "html/html_file.h"
#include "html/link_resolution.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "job/atomic_file.h"
#include "platform/hex_digit.h"
#include "platform/parallel_indices.h"
#include "platform/path_entry.h"
#include "platform/percent_decoding.h"
#include "platform/text_hash.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

std::string hashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

uint64_t parseHash(std::string_view text) {
    uint64_t hash = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            break;
        }
        hash = hash * 16 + static_cast<uint64_t>(digit);
    }
    return hash;
}

// The name of `path` relative to the source folder, or empty when it does
// not lie inside it.
std::string nameInSource(const NamingContext& naming, std::string_view path) {
    std::string folder = naming.sourceFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    if (folder.empty() || !path.starts_with(folder)) {
        return {};
    }
    return std::string(path.substr(folder.size()));
}

// The text of an attribute value as AttributeText wrote it, back to the
// value: the references it writes ("&amp;", "&quot;", "&#39;") decoded.
std::string attributeValue(std::string_view text) {
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::pair<std::string_view, char> references[] = {
                {"&amp;", '&'}, {"&quot;", '"'}, {"&#34;", '"'}, {"&#39;", '\''}};
            bool decoded = false;
            for (const auto& [reference, c] : references) {
                if (text.substr(i).starts_with(reference)) {
                    value.push_back(c);
                    i += reference.size() - 1;
                    decoded = true;
                    break;
                }
            }
            if (decoded) {
                continue;
            }
        }
        value.push_back(text[i]);
    }
    return value;
}

// Where the fragment of an attribute text starts: its first "#" that is not
// part of a numeric character reference ("&#39;"); npos when it has none.
std::size_t fragmentStart(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            const std::size_t end = text.find(';', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        if (text[i] == '#') {
            return i;
        }
    }
    return std::string_view::npos;
}

// `link` (a local link or a URL) with the fragment the value had, as the
// text of an attribute with `quote`. The fragment is attribute text already,
// as the page has it; an unquoted value may get quotes, and then the
// fragment goes inside.
std::string withFragment(const std::string& link, const std::string& oldValue, char quote) {
    const std::size_t hash = fragmentStart(oldValue);
    const std::string fragment = hash == std::string::npos ? std::string() : oldValue.substr(hash);
    return quote != 0 ? AttributeText(link, quote) + fragment : AttributeText(link + fragment, 0);
}

struct PageChanges {
    uint32_t madeAbsolute = 0;
    uint32_t madeLocal = 0;
};

// Rewrites the links of one page: those that reach a missing target (hash
// of its local name -> URL) become the target's URL; those written as the
// URL of a target that has come since (URL -> local path) become local
// links again.
PageChanges repairPage(const NamingContext& naming, const std::string& pagePath,
                       const std::unordered_map<uint64_t, std::string>& missing,
                       const std::unordered_map<std::string, std::string>& came) {
    PageChanges changes;
    const std::string pageName = nameInSource(naming, pagePath);
    if (pageName.empty()) {
        return changes;
    }
    CHtmlFile html;
    if (html.Load(pagePath) != 0) {
        return changes;
    }
    const fs::path pageFolder = fs::path(pagePath).parent_path();
    for (std::string_view attribute : {"src", "href"}) {
        for (HTML_ITEM& item : html.GetAttributes(attribute)) {
            // The value as written, "&amp;" and the quote references decoded.
            const std::string name = LinkedLocalName(pageName, attributeValue(item.value));
            if (!name.empty()) {
                const auto found = missing.find(LocalNameHash(name));
                if (found != missing.end()) {
                    item.SetValue(withFragment(found->second, item.value, item.quote));
                    ++changes.madeAbsolute;
                }
                continue;
            }
            if (came.empty()) {
                continue;
            }
            const std::string value =
                attributeValue(item.value.substr(0, fragmentStart(item.value)));
            const auto target = came.find(value);
            if (target == came.end()) {
                continue;
            }
            const std::string link = EncodeLocalLink(
                fs::path(target->second).lexically_relative(pageFolder).generic_string());
            if (link.empty() || link == ".") {
                continue;
            }
            item.SetValue(withFragment(link, item.value, item.quote));
            ++changes.madeLocal;
        }
    }
    if (changes.madeAbsolute + changes.madeLocal > 0) {
        html.Save(pagePath);
    }
    return changes;
}

// Splits a record line "<hash> <hash> ...\t<page path>" into its hashes and
// its page path; false for a line without a tab.
bool splitPageLine(std::string_view line, std::vector<uint64_t>& hashes, std::string& page) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        return false;
    }
    hashes.clear();
    std::string_view list = line.substr(0, tab);
    while (list.size() >= 16) {
        hashes.push_back(parseHash(list.substr(0, 16)));
        list.remove_prefix(std::min<std::size_t>(17, list.size()));
    }
    page = line.substr(tab + 1);
    return true;
}

// A record line "<hash> <hash> ...\t<page path>\n".
std::string pageLine(const std::vector<uint64_t>& hashes, std::string_view page) {
    std::string line;
    for (uint64_t hash : hashes) {
        line += hashText(hash);
        line.push_back(' ');
    }
    line += "\t";
    line += page;
    line += "\n";
    return line;
}

using PageHashes = std::map<std::string, std::vector<uint64_t>>;

// Adds the hashes of a record line to its page's in `pages`.
void addPageLine(PageHashes& pages, std::string_view line) {
    std::vector<uint64_t> hashes;
    std::string page;
    if (splitPageLine(line, hashes, page)) {
        auto& list = pages[page];
        list.insert(list.end(), hashes.begin(), hashes.end());
    }
}

// The pages with links made absolute, read from `path` (none when it does
// not exist).
PageHashes readAbsoluteLinks(const std::string& path) {
    PageHashes pages;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        addPageLine(pages, line);
    }
    return pages;
}

bool writeAbsoluteLinks(const std::string& path, const PageHashes& pages) {
    std::string text;
    for (const auto& [page, listed] : pages) {
        std::vector<uint64_t> hashes = listed;
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        text += pageLine(hashes, page);
    }
    return WriteFileAtomically(path, text);
}

} // namespace

uint64_t LocalNameHash(std::string_view name) {
    return TextHash(name);
}

std::string LinkedLocalName(std::string_view pageName, std::string_view value) {
    value = value.substr(0, value.find_first_of("#?"));
    if (value.empty() || value.front() == '/' || !SchemeOf(value).empty()) {
        return {};
    }
    const fs::path joined =
        (fs::path(std::string(pageName)).parent_path() / PercentDecoded(value)).lexically_normal();
    std::string name = joined.generic_string();
    if (name.empty() || name == "." || name.starts_with("../") || name == "..") {
        return {};
    }
    return name;
}

namespace {

// Removes the empty folders below `folder`, deepest first, counting them in
// `removed`; true when `folder` itself is left empty. The folder is read
// once: an entry's type comes with it (a file system that does not tell is
// asked once per entry), and a subfolder that was removed no longer counts
// as an entry. Symbolic links are entries, never followed. A folder that
// cannot be read counts as not empty.
bool removeEmptyBelow(const std::string& folder, uint32_t& removed) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + std::string(name);
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder && removeEmptyBelow(path, removed) && ::rmdir(path.c_str()) == 0) {
            ++removed;
            continue;
        }
        empty = false;
    }
    ::closedir(listing);
    return empty;
}

} // namespace

uint32_t RemoveEmptyFolders(const std::string& root) {
    uint32_t removed = 0;
    removeEmptyBelow(root, removed);
    return removed;
}

bool LinkRepair::keepIn(const std::string& folder) {
    if (targets_.isOpen() || pages_.isOpen()) {
        return false;
    }
    if (!targets_.openKept(folder + "/" + std::string(LINK_TARGETS_NAME)) ||
        !pages_.openKept(folder + "/" + std::string(LINK_PAGES_NAME))) {
        return false;
    }
    std::string line;
    while (targets_.readNext(line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            recorded_.insert(parseHash(std::string_view(line).substr(0, tab)));
        }
    }
    absolutePath_ = folder + "/" + std::string(ABSOLUTE_LINKS_NAME);
    return true;
}

bool LinkRepair::open() {
    return (targets_.isOpen() || targets_.create()) && (pages_.isOpen() || pages_.create());
}

void LinkRepair::recordTarget(uint64_t hash, std::string_view url) {
    if (recorded_.insert(hash).second && open()) {
        targets_.append(hashText(hash) + "\t" + std::string(url) + "\n");
    }
}

void LinkRepair::beginPage(std::string_view pagePath) {
    page_ = pagePath;
    pageTargets_.clear();
    pageAbsolute_.clear();
}

void LinkRepair::absoluteLink(const NamingContext& naming, std::string_view url) {
    if (page_.empty() || absolutePath_.empty()) {
        return;
    }
    const std::string name = nameInSource(naming, LocalPathForUrl(naming, FoldQuery(url)));
    if (name.empty()) {
        return;
    }
    const uint64_t hash = LocalNameHash(name);
    pageAbsolute_.add(hash);
    recordTarget(hash, url);
}

void LinkRepair::localLink(const NamingContext& naming, std::string_view url,
                           const InFlight& inFlight, const Exists& exists) {
    if (page_.empty()) {
        return;
    }
    const std::string path = LocalPathForUrl(naming, FoldQuery(url));
    const std::string name = nameInSource(naming, path);
    if (name.empty()) {
        return;
    }
    const bool present = exists ? exists(path) : PathEntryExists(path);
    if (present && !(inFlight && inFlight(path))) {
        return;
    }
    const uint64_t hash = LocalNameHash(name);
    pageTargets_.add(hash);
    recordTarget(hash, url);
}

void LinkRepair::endPage() {
    if (!pageTargets_.order.empty() && open()) {
        pages_.append(pageLine(pageTargets_.order, page_));
    }
    if (!pageAbsolute_.order.empty() && (writtenAbsolute_.isOpen() || writtenAbsolute_.create())) {
        writtenAbsolute_.append(pageLine(pageAbsolute_.order, page_));
    }
    page_.clear();
    pageTargets_.clear();
    pageAbsolute_.clear();
}

LinkRepairResult LinkRepair::repair(const NamingContext& naming) {
    LinkRepairResult result;
    // Pages whose links earlier repairs made absolute, and the targets.
    PageHashes absolute;
    std::unordered_set<uint64_t> madeAbsolute;
    if (!absolutePath_.empty()) {
        absolute = readAbsoluteLinks(absolutePath_);
        // Links written absolute at once count as made absolute by a repair.
        if (writtenAbsolute_.isOpen()) {
            writtenAbsolute_.rewind();
            std::string line;
            while (writtenAbsolute_.readNext(line)) {
                addPageLine(absolute, line);
            }
        }
        for (const auto& [page, hashes] : absolute) {
            madeAbsolute.insert(hashes.begin(), hashes.end());
        }
    }
    std::unordered_map<uint64_t, std::string> missing;
    std::unordered_map<uint64_t, std::string> came; // made absolute once, there now
    if (targets_.isOpen()) {
        targets_.rewind();
        std::string line;
        while (targets_.readNext(line)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                continue;
            }
            std::string url = line.substr(tab + 1);
            const uint64_t hash = parseHash(std::string_view(line).substr(0, tab));
            if (!PathEntryExists(LocalPathForUrl(naming, FoldQuery(url)))) {
                missing.emplace(hash, std::move(url));
            } else if (madeAbsolute.count(hash) != 0) {
                came.emplace(hash, std::move(url));
            }
        }
    }
    result.missingTargets = static_cast<uint32_t>(missing.size());
    PageHashes stillAbsolute;
    auto count = [&result](const PageChanges& changes) {
        if (changes.madeAbsolute + changes.madeLocal > 0) {
            ++result.pagesRepaired;
        }
        result.linksRepaired += changes.madeAbsolute;
        result.linksLocalised += changes.madeLocal;
    };
    for (const auto& [page, hashes] : absolute) {
        std::unordered_map<std::string, std::string> urls; // URL -> local path
        for (uint64_t hash : hashes) {
            if (const auto target = came.find(hash); target != came.end()) {
                urls.emplace(target->second, LocalPathForUrl(naming, FoldQuery(target->second)));
            } else if (missing.count(hash) != 0) {
                stillAbsolute[page].push_back(hash);
            }
        }
        if (!urls.empty()) {
            count(repairPage(naming, page, missing, urls));
        }
    }
    if (!missing.empty() && pages_.isOpen()) {
        pages_.rewind();
        std::string line;
        std::vector<uint64_t> hashes;
        std::string page;
        const std::unordered_map<std::string, std::string> none;
        // Pages are repaired in batches, two at once: each page is a file
        // of its own, and a batch names each page once.
        std::vector<std::string> batch;
        std::unordered_set<std::string> inBatch;
        auto repairBatch = [&] {
            std::vector<PageChanges> changes(batch.size());
            ForEachIndexOnThreads(batch.size(), 2, [&](std::size_t i, unsigned) {
                changes[i] = repairPage(naming, batch[i], missing, none);
            });
            for (const PageChanges& change : changes) {
                count(change);
            }
            batch.clear();
            inBatch.clear();
        };
        while (pages_.readNext(line)) {
            if (!splitPageLine(line, hashes, page)) {
                continue;
            }
            std::vector<uint64_t> linked;
            for (uint64_t hash : hashes) {
                if (missing.count(hash) != 0) {
                    linked.push_back(hash);
                }
            }
            if (linked.empty()) {
                continue;
            }
            if (inBatch.insert(page).second) {
                batch.push_back(page);
            }
            std::vector<uint64_t>& kept = stillAbsolute[page];
            kept.insert(kept.end(), linked.begin(), linked.end());
            if (batch.size() >= REPAIR_BATCH_PAGES) {
                repairBatch();
            }
        }
        repairBatch();
    }
    if (!absolutePath_.empty() && (!absolute.empty() || !stillAbsolute.empty())) {
        writeAbsoluteLinks(absolutePath_, stillAbsolute);
    }
    if (!naming.sourceFolder.empty()) {
        result.foldersRemoved = RemoveEmptyFolders(naming.sourceFolder);
    }
    return result;
}

} // namespace lumetta

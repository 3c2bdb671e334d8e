/*
 * Turns the mirror of a finished job into an EPUB book in two passes over its pages. Plan fixes
 * the page order and navigation, then converts each page once, which collects its ids and brings
 * the images, fonts and style sheets it uses into the book. Pages whose links all proved good are
 * kept as converted in a scratch folder; the others are converted again while the archive is being
 * written. Links connects the converter to the book's tables, so converting a page in the first
 * pass also changes those tables. BuildEpub sets the language and job path, then calls Plan and,
 * if that succeeds, Write.
 */
#include "book/epub/epub_builder.h"

#include "book/chm/chm_contents_tree.h"
#include "book/chm/chm_entry_names.h"
#include "book/chm/chm_page_language.h"
#include "book/chm/chm_project_writer.h"
#include "book/chm/chm_title_charset.h"
#include "book/chm/chm_title_text.h"
#include "book/epub/epub_archive.h"
#include "book/epub/epub_book_paths.h"
#include "book/epub/epub_css_links.h"
#include "book/epub/epub_navigation.h"
#include "book/epub/epub_package.h"
#include "book/epub/epub_xhtml_writer.h"
#include "book/epub/epub_xml_text.h"
#include "engine/partial_download.h"
#include "engine/url_record.h"
#include "html/charset_decoding.h"
#include "html/folder_paths.h"
#include "html/html_file.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "platform/heap_settings.h"
#include "platform/percent_decoding.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace lumetta {
namespace {

// The hrefs in the package are relative to this folder, and CONTAINER_XML spells the same folder
// out, so the two must change together.
constexpr std::string_view PACKAGE_FOLDER = "EPUB/";
constexpr std::string_view CONTAINER_XML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n</container>\n";

// Nothing for a file that cannot be opened or is longer than `limit`; a file of exactly `limit`
// bytes is returned.
std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // The last, partly filled read sets the fail state but still has a count, so the count is
    // tested as well or the end of the file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) {
            return std::nullopt;
        }
    }
    return bytes;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The scheme of an absolute reference in lower case; empty for a relative
// one.
std::string schemeOf(std::string_view reference) {
    // "mailto:a" gives "mailto"; "dir/a:b" gives nothing, because the slash comes before the colon
    // and cannot be part of a scheme.
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':' && i > 0) {
            std::string scheme(reference.substr(0, i));
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            return scheme;
        }
        const bool schemeChar = std::isalpha(static_cast<unsigned char>(c)) ||
                                (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) ||
                                           c == '+' || c == '-' || c == '.'));
        if (!schemeChar) {
            return {};
        }
    }
    return {};
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Uses lstat, so a symbolic link is not a regular file here, whatever it points to.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file whose time cannot be read gives 0, which loses against any later time in newestTime.
std::time_t modificationTime(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

// The language tag of a language id: the first tag of the language table
// with that id.
std::string languageTagOf(int32_t languageId) {
    for (const LanguageTag& tag : LanguageTags()) {
        if (tag.languageId == languageId) {
            return std::string(tag.tag);
        }
    }
    // An id missing from the table falls back to English.
    return "en";
}

// The title a reader sees for a page file: its own title (as the help
// book reads it), else its file name. Nothing for a page that cannot be
// loaded.
std::optional<std::string> pageTitle(const std::string& path) {
    CHtmlFile page;
    if (page.Load(path) != 0) {
        return std::nullopt;
    }
    if (const std::optional<std::string> title = PageTitleUtf8(page, path, MAX_ENTRY_TITLE_BYTES)) {
        std::string text = TitleText(*title);
        // A title of fewer than two bytes after TitleText is passed over in favour of the file
        // name.
        if (text.size() >= 2) {
            return ValidUtf8(text);
        }
    }
    return ValidUtf8(FileNameOfPath(path));
}

// A folder of its own under $TMPDIR (else /tmp) for the pages as the first
// reading writes them; removed with everything in it when it goes.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lumetta-epub-XXXXXX";
        // mkdtemp writes the final name over the X letters, so it needs the string's own buffer.
        // On failure path_ stays empty, Plan keeps no converted pages, and Write converts each of
        // them again.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            // With an error code remove_all reports failure without throwing, which a destructor
            // must not do.
            std::error_code error;
            std::filesystem::remove_all(path_, error);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the state is tested afterwards; a full disk may show up
    // only here.
    out.close();
    return static_cast<bool>(out);
}

struct BookPage {
    std::string source; // the page file of the mirror
    std::string href;   // its place in the book
    std::string title;
    // The page as the first reading wrote it, when that is what the book
    // holds: every fragment it links to is there. Empty otherwise.
    std::string written;
};

// A file the book holds besides its pages. A style sheet is rewritten on its way into the archive;
// other types are copied from `source` unchanged.
struct BookResource {
    std::string source;
    std::string href;
    std::string mediaType;
};

// The order of calls matters: setLanguage comes before Plan, because pages converted there already
// carry the language, and setJobPath before Write, which derives the identifier from it. Write
// needs a Plan that returned true, since it takes the book's title from the first page. `inputs`
// is held by reference and must outlive the object.
class EpubBook {
public:
    EpubBook(std::string folder, JobFileContents job, const ChmProjectInputs& inputs)
        : folder_(std::move(folder)), job_(std::move(job)), inputs_(inputs), paths_(folder_) {
        // These three documents are generated into the same folder as the mirrored files. With the
        // names reserved, a page "nav.html" at the top of the mirror becomes "nav-1.xhtml" and
        // does not collide with the navigation.
        paths_.Reserve("package.opf");
        paths_.Reserve("nav.xhtml");
        paths_.Reserve("toc.ncx");
    }

    // Finds the pages, their order and navigation, and what they use.
    bool Plan() {
        // Has to come before the first conversion, where pageLink looks up the URLs of files that
        // are not pages of the book.
        rememberUrls();
        const std::vector<ContentsEntry> tree = ContentsTree(
            folder_,
            [](const std::string& path, bool folder, bool page) -> std::optional<std::string> {
                // Only pages are loaded for a title; folders and other files go by their file
                // name.
                if (folder || !page) {
                    return ValidUtf8(FileNameOfPath(path));
                }
                return pageTitle(path);
            });
        // The pointers lead into `tree`, which is constant and stays alive until Plan returns.
        std::vector<const ContentsEntry*> treePages;
        collectPages(tree, treePages);
        std::map<std::string, const ContentsEntry*> byPath;
        for (const ContentsEntry* entry : treePages) {
            byPath.emplace(entry->path, entry);
        }
        // The book opens at its first page (the root page; in collection
        // mode the index page, then the collected pages), which the
        // contents list first; the rest follow in the order of the tree.
        std::vector<std::string> leading{BookDefaultTopic(folder_, job_, inputs_)};
        if (inputs_.workMode != 1) {
            leading.insert(leading.end(), inputs_.collectedPages.begin(),
                           inputs_.collectedPages.end());
        }
        for (const std::string& path : leading) {
            // A leading page counts only if the contents tree has it and addPage takes it. The
            // default topic may turn up again among the collected pages; addPage then returns
            // false, and it is listed once.
            if (const auto found = byPath.find(path);
                found != byPath.end() && addPage(*found->second)) {
                leading_.push_back(pages_.size() - 1);
            }
        }
        // Pages already taken are turned away by addPage, so this adds the remainder. The order of
        // pages_ is now final and becomes the reading order in Write.
        for (const ContentsEntry* entry : treePages) {
            addPage(*entry);
        }
        if (pages_.empty()) {
            return false;
        }
        // Leading pages stand at the top level of the navigation; navEntries leaves them out of
        // the tree that follows.
        for (std::size_t index : leading_) {
            navigation_.push_back(NavEntry{pages_[index].title, pages_[index].href, {}});
        }
        std::vector<NavEntry> rest = navEntries(tree);
        navigation_.insert(navigation_.end(), rest.begin(), rest.end());
        // The first reading: ids and resources of every page. Each page as
        // written then keeps every fragment of its links; it is kept for
        // the book when all of them turn out to be there, and converted
        // again with the missing ones dropped otherwise.
        std::vector<std::vector<std::pair<std::size_t, std::string>>> fragments(pages_.size());
        // The conversions start only when all pages are in pageIndex_, so a link to a page further
        // on resolves like one to an earlier page.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            XhtmlPage xhtml = convert(pages_[i], &fragments[i]);
            ids_[pages_[i].source] = std::move(xhtml.ids);
            if (!scratch_.path().empty()) {
                // Named by the page's index, so two pages cannot share a scratch file.
                const std::string path = scratch_.path() + "/" + std::to_string(i) + ".xhtml";
                if (writeWholeFile(path, xhtml.xhtml)) {
                    pages_[i].written = path;
                }
            }
        }
        // Runs after the loop above because a link may lead to a later page. If page 0 links to id
        // "x" of page 3 and page 3 has no such id, page 0 loses its kept copy, and Write converts
        // it again without that fragment.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            for (const auto& [target, id] : fragments[i]) {
                if (ids_[pages_[target].source].count(id) == 0) {
                    pages_[i].written.clear();
                    break;
                }
            }
        }
        // The manifest is complete: the second reading finds the same
        // resources and takes no others.
        resourcesFixed_ = true;
        return true;
    }

    std::size_t pageCount() const { return pages_.size(); }
    std::size_t resourceCount() const { return resources_.size(); }

    // Used as the book's date when the caller gives none. It looks at the mirror's files and not
    // at the scratch copies, whose times are those of this run, so an unchanged mirror keeps its
    // date.
    std::time_t newestTime() const {
        std::time_t newest = 0;
        for (const BookPage& page : pages_) {
            newest = std::max(newest, modificationTime(page.source));
        }
        for (const BookResource& resource : resources_) {
            newest = std::max(newest, modificationTime(resource.source));
        }
        return newest;
    }

    bool Write(const std::string& path, std::time_t time) {
        const std::string title = pages_.front().title;
        const std::string rootUrl = parseUrlLine(job_.root).text;
        EpubMetadata metadata;
        // Derived from the root URL and the book name alone, so building the same job again gives
        // the same identifier.
        metadata.identifier = NameBasedUrnUuid(rootUrl + "\n" + ChmBookName(jobPath_));
        metadata.title = title;
        metadata.language = language_;
        metadata.source = ValidUtf8(rootUrl);
        metadata.modified = time;

        std::vector<ManifestItem> manifest;
        manifest.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "nav"});
        manifest.push_back({"ncx", "toc.ncx", "application/x-dtbncx+xml", ""});
        std::vector<std::string> spine;
        // Ids count from 1, so the first page is "p1" and the first resource "r1". The spine
        // refers to pages by these ids, in the order of pages_.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const std::string id = "p" + std::to_string(i + 1);
            manifest.push_back({id, pages_[i].href, "application/xhtml+xml", ""});
            spine.push_back(id);
        }
        for (std::size_t i = 0; i < resources_.size(); ++i) {
            manifest.push_back(
                {"r" + std::to_string(i + 1), resources_[i].href, resources_[i].mediaType, ""});
        }

        EpubArchive archive(path, time);
        // Must stay the first entry and uncompressed: the EPUB container format asks for both, so
        // that the type can be read at a fixed place in the file.
        archive.AddText("mimetype", "application/epub+zip", true);
        archive.AddText("META-INF/container.xml", std::string(CONTAINER_XML));
        archive.AddText(std::string(PACKAGE_FOLDER) + "package.opf",
                        PackageDocument(metadata, manifest, spine));
        archive.AddText(std::string(PACKAGE_FOLDER) + "nav.xhtml",
                        NavigationDocument(title, language_, navigation_));
        archive.AddText(std::string(PACKAGE_FOLDER) + "toc.ncx",
                        NcxDocument(title, metadata.identifier, navigation_));
        for (const BookPage& page : pages_) {
            const std::string name = std::string(PACKAGE_FOLDER) + page.href;
            if (!page.written.empty()) {
                archive.AddFile(name, page.written);
            } else {
                // Runs inside Commit, one entry at a time, so the converted text of all these
                // pages is not in memory together. The captured reference holds because pages_
                // does not change after Plan.
                archive.AddGenerated(name, [this, &page] { return convert(page, nullptr).xhtml; });
            }
        }
        for (const BookResource& resource : resources_) {
            const std::string name = std::string(PACKAGE_FOLDER) + resource.href;
            if (resource.mediaType == "text/css") {
                // Rewriting a sheet goes through resourceHref again; with resourcesFixed_ set
                // nothing is appended to resources_, so the captured reference stays good.
                archive.AddGenerated(name, [this, &resource] { return styleSheet(resource); });
            } else {
                archive.AddFile(name, resource.source);
            }
        }
        return archive.Commit();
    }

    void setLanguage(std::string tag) { language_ = std::move(tag); }
    void setJobPath(std::string jobPath) { jobPath_ = std::move(jobPath); }

private:
    // The references of one book file (a page or a style sheet).
    class Links final : public XhtmlLinkResolver {
    public:
        // `fragments` null: the ids of every page are known, a fragment a
        // page lacks is dropped. Otherwise every fragment is kept and noted
        // there with the index of its page.
        Links(EpubBook& book, const std::string& source, const std::string& href,
              std::vector<std::pair<std::size_t, std::string>>* fragments)
            : book_(book), source_(source), href_(href), fragments_(fragments) {}

        // The tests run from outside to inside: references with a scheme, references to another
        // host, pages of the book, then files of the mirror whose URL is known. Nothing is
        // returned for a link that fits none of them.
        std::optional<std::string> pageLink(std::string_view value) override {
            const std::string reference = trimmed(value);
            if (reference.empty()) {
                return std::nullopt;
            }
            const std::string scheme = schemeOf(reference);
            if (!scheme.empty()) {
                if (scheme == "javascript" || scheme == "vbscript" || scheme == "data" ||
                    scheme == "file" || scheme == "about") {
                    return std::nullopt;
                }
                return EncodeRequestUrl(reference);
            }
            if (reference.rfind("//", 0) == 0) {
                return EncodeRequestUrl("http:" + reference);
            }
            // The fragment is cut off before the query, because a "?" after the "#" belongs to the
            // fragment. Percent decoding follows both cuts, so "a%23b.html" names the file
            // "a#b.html" and is not split at the decoded "#".
            const std::size_t hash = reference.find('#');
            const std::string fragment =
                hash == std::string::npos ? std::string() : reference.substr(hash + 1);
            std::string pathPart = reference.substr(0, hash);
            pathPart = pathPart.substr(0, pathPart.find('?'));
            const std::string target =
                pathPart.empty()
                    ? source_
                    : ResolvedPathUnder(book_.folder_, folderOf(source_), PercentDecoded(pathPart));
            if (target.empty()) {
                return std::nullopt;
            }
            if (const auto page = book_.pageIndex_.find(target); page != book_.pageIndex_.end()) {
                const BookPage& to = book_.pages_[page->second];
                std::string href =
                    to.source == source_ ? std::string() : RelativeBookHref(href_, to.href);
                // The fragment goes through XmlIdOf before it is compared with the ids that the
                // converted pages reported.
                const std::string id = XmlIdOf(PercentDecoded(fragment));
                if (!id.empty() && fragments_ != nullptr) {
                    // In the first reading the target may not have been converted yet, so the id
                    // is kept unchecked and noted for Plan to compare.
                    fragments_->emplace_back(page->second, id);
                    href += "#" + id;
                } else if (!id.empty() && book_.ids_[to.source].count(id) != 0) {
                    href += "#" + id;
                }
                if (href.empty()) {
                    return std::nullopt; // a link to this very page, to no place in it
                }
                return href;
            }
            // The file is no page of the book but was fetched from a known URL, so the link leads
            // to the web, with its fragment as written.
            if (const auto url = book_.urls_.find(target); url != book_.urls_.end()) {
                return EncodeRequestUrl(fragment.empty() ? url->second
                                                         : url->second + "#" + fragment);
            }
            return std::nullopt;
        }

        std::optional<std::string> resourceLink(std::string_view value) override {
            const std::string reference = trimmed(value);
            if (reference.empty() || !schemeOf(reference).empty() ||
                reference.rfind("//", 0) == 0) {
                return std::nullopt; // a book holds what it shows
            }
            std::string pathPart = reference.substr(0, reference.find('#'));
            pathPart = pathPart.substr(0, pathPart.find('?'));
            if (pathPart.empty()) {
                return std::nullopt;
            }
            const std::string target =
                ResolvedPathUnder(book_.folder_, folderOf(source_), PercentDecoded(pathPart));
            // May take the file into the book as a side effect, and for a style sheet also what
            // that sheet uses. An empty target, from a path that leaves the source folder, is
            // turned away there.
            const std::optional<std::string> href = book_.resourceHref(target);
            if (!href) {
                return std::nullopt;
            }
            return RelativeBookHref(href_, *href);
        }

    private:
        EpubBook& book_;
        // References, not copies: the strings passed to the constructor must stay in place for as
        // long as the conversion runs.
        const std::string& source_;
        const std::string& href_;
        std::vector<std::pair<std::size_t, std::string>>* fragments_;
    };

    // Takes the page of `entry` into the book, once; false when it is
    // there already or cannot be.
    bool addPage(const ContentsEntry& entry) {
        if (pageIndex_.count(entry.path) != 0) {
            return false;
        }
        struct stat info {};
        if (::stat(entry.path.c_str(), &info) != 0 ||
            static_cast<std::size_t>(info.st_size) > MAX_EPUB_PAGE_BYTES) {
            return false;
        }
        // The name is claimed only after the size test, so a page left out for its size does not
        // use up a book path.
        const std::string href = paths_.Name(entry.path, true);
        if (href.empty()) {
            return false;
        }
        // Stored before the page is appended, so the current size is the index the page is about
        // to get.
        pageIndex_.emplace(entry.path, pages_.size());
        pages_.push_back(BookPage{entry.path, href, entry.name, {}});
        return true;
    }

    // Fills urls_ with the local path each fetched URL maps to, found by folding the query and
    // then applying the local naming rules. Lines without a scheme are skipped.
    void rememberUrls() {
        std::vector<std::string> lines = job_.done;
        lines.push_back(job_.root);
        for (const std::string& line : lines) {
            const std::string url = parseUrlLine(line).text;
            if (url.empty() || !schemeOf(url).size()) {
                continue;
            }
            const std::string local = LocalPathForUrl(NamingContext{folder_}, FoldQuery(url));
            if (!local.empty()) {
                // emplace keeps the first URL for a path. The root comes last in the list, so a
                // fetched URL that maps to the same file wins over it.
                urls_.emplace(local, url);
            }
        }
    }

    // Goes depth first, so the pages come out in the order in which the tree lists them. The
    // pointers are valid only while `entries` exists.
    static void collectPages(const std::vector<ContentsEntry>& entries,
                             std::vector<const ContentsEntry*>& pages) {
        for (const ContentsEntry& entry : entries) {
            if (entry.folder) {
                collectPages(entry.children, pages);
            } else if (entry.page) {
                pages.push_back(&entry);
            }
        }
    }

    std::vector<NavEntry> navEntries(const std::vector<ContentsEntry>& entries) const {
        std::vector<NavEntry> out;
        for (const ContentsEntry& entry : entries) {
            if (entry.folder) {
                std::vector<NavEntry> children = navEntries(entry.children);
                // A folder without any page to list, also further down, is left out; one that is
                // listed gets an empty href.
                if (!children.empty()) {
                    out.push_back(NavEntry{entry.name, {}, std::move(children)});
                }
                continue;
            }
            const auto page = pageIndex_.find(entry.path);
            const bool leading =
                page != pageIndex_.end() &&
                std::find(leading_.begin(), leading_.end(), page->second) != leading_.end();
            // Pages that addPage refused are absent from pageIndex_ and must not be listed, as
            // there would be no file to link to.
            if (entry.page && page != pageIndex_.end() && !leading) {
                out.push_back(NavEntry{entry.name, pages_[page->second].href, {}});
            }
        }
        return out;
    }

    // The book path of the resource at `path`, taken into the book on its
    // first use; nothing when the book cannot hold it.
    std::optional<std::string> resourceHref(const std::string& path) {
        if (path.empty()) {
            return std::nullopt;
        }
        // Looked up before the resourcesFixed_ test, so the second reading still finds what the
        // first one took in.
        if (const auto found = resourceIndex_.find(path); found != resourceIndex_.end()) {
            return resources_[found->second].href;
        }
        // Refused paths are remembered, so a bad image used on many pages is examined once.
        if (refused_.count(path) != 0 || resourcesFixed_) {
            return std::nullopt;
        }
        std::string mediaType;
        // A page is not taken in a second time as a resource, and links, partial downloads and
        // files without content are left out before the type is read.
        if (pageIndex_.count(path) == 0 && isRegularFile(path) &&
            !IsPartialDownloadName(FileNameOfPath(path)) && FileHasContent(path)) {
            mediaType = BookMediaType(path);
        }
        if (mediaType.empty()) {
            refused_.insert(path);
            return std::nullopt;
        }
        const std::string href = paths_.Name(path, false);
        if (href.empty()) {
            refused_.insert(path);
            return std::nullopt;
        }
        // Registered before the style sheet is followed: two sheets that import each other then
        // find each other here, and the recursion ends.
        resourceIndex_.emplace(path, resources_.size());
        resources_.push_back(BookResource{path, href, mediaType});
        if (mediaType == "text/css") {
            // What the style sheet uses comes into the book too.
            styleSheet(resources_.back());
        }
        return href;
    }

    // Serves both passes. resourceHref calls it for its effect, taking in what the sheet refers
    // to, and ignores the text; Write calls it for the text. A sheet that cannot be read or is too
    // long gives an empty one.
    std::string styleSheet(const BookResource& resource) {
        // Copies are needed: `resource` may be an element of resources_, and rewriting the links
        // can append to that vector and move its elements while Links still refers to the two
        // strings.
        const std::string source = resource.source;
        const std::string href = resource.href;
        const std::optional<std::string> css = readFile(source, MAX_EPUB_STYLE_SHEET_BYTES);
        if (!css) {
            return {};
        }
        // No list of fragments is needed, as only resourceLink is called and it does not touch
        // them.
        Links links(*this, source, href, nullptr);
        return RewriteCssLinks(ValidUtf8(*css), [&links](std::string_view reference) {
            return links.resourceLink(reference);
        });
    }

    // With `fragments` given this is the first reading, with null the second, which relies on ids_
    // being complete. A page that can no longer be read is converted from empty text, so its
    // manifest entry still has a file behind it.
    XhtmlPage convert(const BookPage& page,
                      std::vector<std::pair<std::size_t, std::string>>* fragments) {
        Links links(*this, page.source, page.href, fragments);
        std::optional<std::string> bytes = readFile(page.source, MAX_EPUB_PAGE_BYTES);
        std::string html = bytes ? DecodePageToUtf8(*bytes) : std::string();
        // Frees the raw bytes before the conversion, so that a large page is not held in both
        // forms.
        bytes.reset();
        // XML cannot hold a zero character in any form, so each one becomes a space.
        std::replace(html.begin(), html.end(), '\0', ' ');
        return PageToXhtml(html, page.title, language_, links);
    }

    std::string folder_;
    JobFileContents job_;
    const ChmProjectInputs& inputs_;
    BookPaths paths_;
    std::string language_ = "en";
    std::string jobPath_;
    std::vector<BookPage> pages_;
    // From mirror path to index in pages_; resourceIndex_ does the same for resources_. The
    // indexes hold because both vectors only grow at the end.
    std::map<std::string, std::size_t> pageIndex_;
    std::vector<std::size_t> leading_; // pages listed before the contents tree
    std::vector<BookResource> resources_;
    std::map<std::string, std::size_t> resourceIndex_;
    std::set<std::string> refused_;
    bool resourcesFixed_ = false;
    // From a page's mirror path to the ids its converted form holds; filled by the first reading
    // and consulted by the second.
    std::map<std::string, std::set<std::string>> ids_;
    std::map<std::string, std::string> urls_;
    std::vector<NavEntry> navigation_;
    // Lives as long as the book, because Commit still reads the kept pages from it.
    ScratchFolder scratch_;
};

// When the file cannot be opened, `job` is left as it was.
bool readJob(const std::string& jobPath, JobFileContents& job) {
    std::ifstream in(jobPath, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodeJobFile(bytes, job);
    return true;
}

} // namespace

// The book lies in the source folder itself, beside the mirrored files. Empty when the job path
// gives no source folder.
std::string EpubBookPath(std::string_view jobPath) {
    const std::string folder = ChmSourceFolder(jobPath);
    if (folder.empty()) {
        return {};
    }
    return folder + "/" + ChmBookName(jobPath) + ".epub";
}

// Returns the summary with its initial result when there is no source folder, the job file is not
// a readable regular file, or the job has no finished URL.
EpubBuildSummary BuildEpub(const std::string& jobPath, const ChmProjectInputs& inputs,
                           ChmConversionHost* host, std::optional<std::time_t> time) {
    if (host != nullptr) {
        host->ConvertMessage(EPUB_PROGRESS_TEXT);
    }
    EpubBuildSummary summary;
    const std::string folder = ChmSourceFolder(jobPath);
    JobFileContents job;
    if (folder.empty() || !isRegularFile(jobPath) || !readJob(jobPath, job) || job.done.empty()) {
        return summary;
    }
    // The topic is worked out here because the job is moved into the book below and must not be
    // used after that.
    const std::string topic = BookDefaultTopic(folder, job, inputs);
    const int32_t languageId =
        BookLanguageId(inputs, topic.empty() ? std::string() : PageFileLanguage(topic));
    EpubBook book(folder, std::move(job), inputs);
    // Set before Plan, which already writes the language into the pages it converts.
    book.setLanguage(languageTagOf(languageId));
    book.setJobPath(jobPath);
    if (!book.Plan()) {
        summary.result = EpubBuildResult::NoPages;
        return summary;
    }
    summary.pages = book.pageCount();
    summary.resources = book.resourceCount();
    // A time given by the caller wins over the newest file time; it dates the metadata as well as
    // the archive entries.
    const std::time_t date = time ? *time : book.newestTime();
    summary.result = book.Write(EpubBookPath(jobPath), date) ? EpubBuildResult::BookWritten
                                                             : EpubBuildResult::WriteFailed;
    return summary;
}

EpubBuildSummary ConvertJobToEpub(const std::string& jobPath, ChmConversionHost& host) {
    // Declared before the build and destroyed after it, so it covers the whole of BuildEpub.
    const HeapForBookBuild heap;
    return BuildEpub(jobPath, CurrentChmProjectInputs(), &host);
}

} // namespace lumetta

#include "book/chm/native_chm_compiler.h"

#include "book/chm/chm_contents_index.h"
#include "book/chm/chm_entry_names.h"
#include "book/chm/chm_full_text_index.h"
#include "book/chm/chm_index_header.h"
#include "book/chm/chm_keyword_btree.h"
#include "book/chm/chm_keywords.h"
#include "book/chm/chm_language.h"
#include "book/chm/chm_page_text.h"
#include "book/chm/chm_project_file.h"
#include "book/chm/chm_project_staging.h"
#include "book/chm/chm_sitemap_entries.h"
#include "book/chm/chm_string_table.h"
#include "book/chm/chm_system_file.h"
#include "book/chm/chm_title_charset.h"
#include "book/chm/chm_title_text.h"
#include "book/chm/chm_topic_tables.h"
#include "book/chm/chm_windows_file.h"
#include "book/chm/itsf_writer.h"
#include "html/folder_paths.h"
#include "html/html_file.h"
#include "html/page_file.h"
#include "job/bounded_file_read.h"
#include "platform/temp_file_name.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace lumetta {
namespace {

constexpr const char* COMPILER_VERSION = "Lumetta book compiler 1.0";

// The book's tables that follow from its topics.
struct BookTables {
    std::string contentsIndex; // #TOCIDX
    ChmTopicTables tables;
    std::string strings; // #STRINGS, with the titles the tables added
    uint32_t topicCount = 0;
    std::optional<ChmKeywordFiles> keywords;
    std::size_t keywordCount = 0;
    std::optional<std::string> fullText; // $FIftiMain
    ChmFullTextFigures fullTextFigures;
    std::size_t indexedPages = 0;
    bool fullTextValid = false;
};
constexpr std::size_t PROGRESS_STEPS = 10;

// The whole project or sitemap file at `path` (a regular file).
bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    return ReadWholeFile(path, SIZE_MAX, bytes) == FileRead::Read;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A path without its fragment ("page.html#part" names "page.html").
std::string withoutFragment(const std::string& path) {
    return path.substr(0, path.find('#'));
}

// True for a value that names a scheme ("http://...", "mailto:..."): a
// link outside the book, not a file of it.
bool hasScheme(std::string_view value) {
    const std::size_t colon = value.find(':');
    return colon != std::string_view::npos && colon > 1 && value.find_first_of("/?#") > colon;
}

uint32_t currentTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Removes the file it names when it goes away, unless released.
class PartialFile {
public:
    explicit PartialFile(std::string path) : path_(std::move(path)) {}
    ~PartialFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    void release() { path_.clear(); }

private:
    std::string path_;
};

// A contents or index file read and made relative to the project folder.
struct Sitemap {
    std::string name; // in the book, "/" + its file name; empty: none
    std::string text;
    std::vector<ChmSitemapEntry> entries;
};

} // namespace

NativeChmCompiler::NativeChmCompiler(NativeChmSettings settings) : settings_(settings) {}

bool NativeChmCompiler::CompileHHP(const std::string& projectPath, const ChmCompilerCallback& log,
                                   const ChmCompilerCallback& progress) {
    const std::string folder = FolderOfPath(projectPath);
    if (projectPath.empty() || projectPath.front() != '/' || folder.empty()) {
        log("The project path is not absolute: " + projectPath);
        return false;
    }
    if (!progress("Reading the project") || !log("Reading the project " + projectPath)) {
        return false;
    }
    std::string projectText;
    if (!readWholeFile(projectPath, projectText)) {
        log("Cannot read the project file " + projectPath);
        return false;
    }
    const ChmProject project = ParseChmProject(projectText);
    if (project.compiledFile.empty()) {
        log("The project names no compiled file: " + projectPath);
        return false;
    }
    const std::string bookPath = PathInFolder(folder, project.compiledFile);

    // Names and titles are in the code page of the book's language.
    const int32_t codePage = AnsiCodePageOfLanguage(static_cast<int32_t>(project.languageId));
    std::vector<std::string> locals; // every Local value, in text order
    auto readSitemap = [&](const std::string& value, Sitemap& sitemap) {
        if (value.empty()) {
            return true;
        }
        const std::string path = PathInFolder(folder, value);
        std::string text;
        if (!readWholeFile(path, text)) {
            log("Cannot read " + path);
            return false;
        }
        sitemap.name = "/" + FileNameOfPath(path);
        std::vector<std::string> rewritten;
        sitemap.text = RelativeSitemap(text, folder, rewritten);
        sitemap.entries = ReadSitemapEntries(sitemap.text, codePage);
        for (const ChmSitemapEntry& entry : sitemap.entries) {
            for (const std::string& local : entry.locals) {
                if (!hasScheme(local)) {
                    locals.push_back(local);
                }
            }
        }
        return true;
    };
    Sitemap contents;
    Sitemap index;
    if (!readSitemap(project.contentsFile, contents) || !readSitemap(project.indexFile, index)) {
        return false;
    }

    // The files of the book: [FILES], then what the contents, the index
    // and the default topic name, each once.
    std::vector<std::string> relativePaths;
    std::set<std::string> seen;
    std::vector<std::string> candidates = project.files;
    candidates.insert(candidates.end(), locals.begin(), locals.end());
    if (!project.defaultTopic.empty()) {
        candidates.push_back(project.defaultTopic);
    }
    for (const std::string& candidate : candidates) {
        const std::optional<std::string> relative =
            ProjectRelativePath(withoutFragment(candidate), folder);
        if (!relative) {
            log("Left out, outside the project folder: " + candidate);
            continue;
        }
        if (!seen.insert(*relative).second) {
            continue;
        }
        if (!isRegularFile(folder + "/" + *relative)) {
            log("Left out, no such file: " + folder + "/" + *relative);
            continue;
        }
        relativePaths.push_back(*relative);
    }

    // The names the book's own files refer to.
    auto bookReference = [&](const std::string& value) {
        if (!project.contentsFile.empty() && value == project.contentsFile) {
            return contents.name.substr(1);
        }
        if (!project.indexFile.empty() && value == project.indexFile) {
            return index.name.substr(1);
        }
        const std::optional<std::string> relative = ProjectRelativePath(value, folder);
        return relative ? *relative : value;
    };

    ItsfSettings itsf;
    itsf.languageId = project.languageId;
    itsf.timestamp = settings_.timestamp ? *settings_.timestamp : currentTime();
    itsf.lzx = settings_.lzx;
    ItsfWriter writer(itsf);

    ChmStringTable strings;
    const std::string windows = ChmWindowsFile(project.windows, strings, bookReference);
    ChmSystemInfo system;
    system.timestamp = itsf.timestamp;
    system.compilerVersion = COMPILER_VERSION;
    system.languageId = project.languageId;
    system.defaultTopic = project.defaultTopic.empty() ? "" : bookReference(project.defaultTopic);
    system.title = project.title;
    system.compiledFile = project.compiledFile;
    system.contentsFile = contents.name.empty() ? "" : contents.name.substr(1);
    system.indexFile = index.name.empty() ? "" : index.name.substr(1);
    system.defaultWindow = project.defaultWindow;
    writer.addCompressed("/#WINDOWS", windows);
    for (const Sitemap* sitemap : {&contents, &index}) {
        if (!sitemap->name.empty() && !writer.addCompressed(sitemap->name, sitemap->text)) {
            log("Left out, a second file of the name " + sitemap->name);
        }
    }

    // The topic tables, the binary index and the full-text index, from the
    // files that are in the book. They read the pages but not the
    // compressed stream, so they are made on a thread of their own while
    // the files are compressed, from the files the compression is expected
    // to keep; in the rare case that it leaves out another one (a file that
    // cannot be read), they are made again from what it kept.
    auto makeTables = [&](const std::vector<std::string>& bookFiles, ChmStringTable tableStrings,
                          const std::atomic<bool>& abandoned) {
        BookTables made;
        const std::set<std::string> inBook(bookFiles.begin(), bookFiles.end());
        ChmTopicSources sources;
        sources.contents = contents.entries;
        sources.index = index.entries;
        sources.bookFiles = bookFiles;
        sources.fileOfLocal = [&](const std::string& local) -> std::optional<std::string> {
            std::optional<std::string> relative =
                ProjectRelativePath(withoutFragment(local), folder);
            if (!relative || inBook.count(*relative) == 0) {
                return std::nullopt;
            }
            return relative;
        };
        sources.isPage = [&](const std::string& file) { return IsPageFile(folder + "/" + file); };
        sources.pageTitle = [&](const std::string& file) -> std::optional<std::string> {
            const std::string path = folder + "/" + file;
            CHtmlFile page;
            if (page.Load(path) != 0) {
                return std::nullopt;
            }
            const std::optional<std::string> title =
                PageTitleUtf8(page, path, MAX_ENTRY_TITLE_BYTES);
            return title ? std::optional<std::string>(TitleText(*title)) : std::nullopt;
        };
        const ChmTopicList topics = CollectChmTopics(sources);
        auto topicOfLocal = [&](const std::string& local) -> std::optional<uint32_t> {
            const std::optional<std::string> file = sources.fileOfLocal(local);
            return file ? topics.find(*file) : std::nullopt;
        };
        const ChmContentsIndex contentsIndex = MakeChmContentsIndex(
            contents.entries, topics.topics().size(), topicOfLocal, tableStrings, codePage);
        made.contentsIndex = contentsIndex.bytes;
        made.tables =
            MakeChmTopicTables(topics.topics(), tableStrings, codePage, contentsIndex.topicEntries);
        made.strings = tableStrings.bytes();
        made.topicCount = static_cast<uint32_t>(topics.topics().size());
        const std::vector<ChmKeyword> keywords = CollectChmKeywords(sources.index, topicOfLocal);
        made.keywordCount = keywords.size();
        if (!keywords.empty()) {
            made.keywords = MakeChmKeywordFiles(keywords, codePage, project.languageId);
        }
        if (!project.fullTextSearch) {
            return made;
        }
        // The pages are indexed in two halves at once, the second half into
        // an index of its own that then joins the first.
        std::vector<const ChmTopic*> pages;
        for (const ChmTopic& topic : topics.topics()) {
            if (IsPageFile(folder + "/" + topic.path)) {
                pages.push_back(&topic);
            }
        }
        auto indexPages = [&](std::size_t from, std::size_t to, ChmFullTextIndex& fullText) {
            std::size_t indexed = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (abandoned.load(std::memory_order_relaxed)) {
                    break;
                }
                const ChmTopic& topic = *pages[i];
                const std::optional<ChmPageText> page = ReadChmPageText(folder + "/" + topic.path);
                if (page && fullText.addTopic(topic.number, topic.title, page->text)) {
                    ++indexed;
                }
            }
            return indexed;
        };
        const std::size_t half = pages.size() / 2;
        ChmFullTextIndex fullText(project.languageId);
        ChmFullTextIndex secondHalf(project.languageId);
        std::future<std::size_t> later =
            std::async(std::launch::async, indexPages, half, pages.size(), std::ref(secondHalf));
        made.indexedPages = indexPages(0, half, fullText);
        made.indexedPages += later.get();
        made.fullTextValid = fullText.valid();
        if (abandoned.load(std::memory_order_relaxed) || !fullText.append(std::move(secondHalf))) {
            return made;
        }
        made.fullText = fullText.build(&made.fullTextFigures);
        return made;
    };
    std::vector<std::string> expectedFiles;
    for (const std::string& relative : relativePaths) {
        if (ItsfWriter::IsValidName("/" + relative)) {
            expectedFiles.push_back(relative);
        }
    }
    // The thread ends early when the compile ends before its tables are
    // needed (a cancel, a failed log).
    std::atomic<bool> abandoned{false};
    std::future<BookTables> early = std::async(
        std::launch::async, makeTables, std::cref(expectedFiles), strings, std::cref(abandoned));
    struct AbandonOnExit {
        std::atomic<bool>& flag;
        std::future<BookTables>& tables;
        ~AbandonOnExit() {
            flag.store(true, std::memory_order_relaxed);
            if (tables.valid()) {
                tables.wait();
            }
        }
    } abandonOnExit{abandoned, early};

    const std::size_t total = relativePaths.size();
    if (!progress("Compressing the files") ||
        !log("Compressing " + std::to_string(total) + " files")) {
        return false;
    }
    std::size_t leftOut = 0;
    std::vector<std::string> bookFiles;
    std::size_t nextReport = 1;
    for (std::size_t done = 0; done < total; ++done) {
        if (CompileCancelled()) {
            return false;
        }
        const std::string& relative = relativePaths[done];
        const std::string name = "/" + relative;
        if (!ItsfWriter::IsValidName(name)) {
            log("Left out, a name the book cannot hold: " + name);
            ++leftOut;
        } else if (!writer.addCompressedFile(name, folder + "/" + relative)) {
            log("Left out, unreadable: " + folder + "/" + relative);
            ++leftOut;
        } else {
            bookFiles.push_back(relative);
        }
        if ((done + 1) * PROGRESS_STEPS >= nextReport * total) {
            const std::size_t percent = (done + 1) * 100 / total;
            if (!log("Compressed " + std::to_string(done + 1) + " of " + std::to_string(total) +
                     " files (" + std::to_string(percent) + "%)")) {
                return false;
            }
            nextReport = (done + 1) * PROGRESS_STEPS / total + 1;
        }
    }

    if (!progress("Making the topic tables")) {
        return false;
    }
    BookTables made = early.get();
    if (bookFiles != expectedFiles) {
        const std::atomic<bool> keepGoing{false};
        made = makeTables(bookFiles, strings, keepGoing);
    }
    if (!contents.entries.empty()) {
        writer.addCompressed("/#TOCIDX", made.contentsIndex);
    }
    writer.addCompressed("/#TOPICS", made.tables.topics);
    writer.addCompressed("/#URLTBL", made.tables.urltbl);
    writer.addCompressed("/#URLSTR", made.tables.urlstr);
    writer.addCompressed("/#STRINGS", made.strings);
    if (!log("Listed " + std::to_string(made.topicCount) + " topics")) {
        return false;
    }

    // The binary index of the index file's keywords.
    if (made.keywords) {
        writer.addCompressed("/$WWKeywordLinks/BTree", made.keywords->btree);
        writer.addCompressed("/$WWKeywordLinks/Map", made.keywords->map);
        writer.addCompressed("/$WWKeywordLinks/Property", made.keywords->property);
        system.keywordLinks = true;
        if (!log("Indexed " + std::to_string(made.keywordCount) + " keywords")) {
            return false;
        }
    }
    const std::string indexHeader = ChmIndexHeader(itsf.timestamp, made.topicCount);
    writer.addCompressed("/#IDXHDR", indexHeader);
    system.indexHeader = indexHeader;
    // The full-text index of the pages among the topics, when the project
    // asks for one; the system file says whether the book has it.
    if (project.fullTextSearch) {
        if (!progress("Indexing the words")) {
            return false;
        }
        if (made.fullText && writer.addCompressed("/$FIftiMain", *made.fullText)) {
            system.fullTextSearch = true;
            if (!log("Indexed " + std::to_string(made.fullTextFigures.words) + " words of " +
                     std::to_string(made.indexedPages) + " pages")) {
                return false;
            }
        } else if (!log(made.fullTextValid ? "Left out the full-text index: too many words"
                                           : "Left out the full-text index: no word rules")) {
            return false;
        }
    }
    writer.addCompressed("/#SYSTEM", ChmSystemFile(system));

    if (!progress("Writing the book") || !log("Writing " + bookPath)) {
        return false;
    }
    const std::string partial = MakeTempFileName(folder, "~book", "chm");
    PartialFile cleanup(partial);
    if (!writer.write(partial)) {
        log("Cannot write the book " + partial);
        return false;
    }
    if (std::rename(partial.c_str(), bookPath.c_str()) != 0) {
        log("Cannot move the book to " + bookPath);
        return false;
    }
    cleanup.release();
    struct stat info {};
    ::stat(bookPath.c_str(), &info);
    log("Wrote " + bookPath + ": " + std::to_string(writer.fileCount()) + " files, " +
        std::to_string(info.st_size) + " bytes" +
        (leftOut > 0 ? ", " + std::to_string(leftOut) + " left out" : ""));
    return true;
}

} // namespace lumetta

#include "book/chm/native_chm_compiler.h"

#include "book/chm/chm_project_file.h"
#include "book/chm/chm_string_table.h"
#include "book/chm/chm_system_file.h"
#include "book/chm/chm_windows_file.h"
#include "book/chm/itsf_writer.h"
#include "book/chm/chm_project_staging.h"
#include "html/folder_paths.h"
#include "job/bounded_file_read.h"
#include "platform/temp_file_name.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace lumetta {
namespace {

constexpr const char* COMPILER_VERSION = "Lumetta book compiler 1.0";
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

    std::vector<std::string> locals;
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
        sitemap.text = RelativeSitemap(text, folder, locals);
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
    writer.addCompressed("/#SYSTEM", ChmSystemFile(system));
    writer.addCompressed("/#WINDOWS", windows);
    writer.addCompressed("/#STRINGS", strings.bytes());
    for (const Sitemap* sitemap : {&contents, &index}) {
        if (!sitemap->name.empty() && !writer.addCompressed(sitemap->name, sitemap->text)) {
            log("Left out, a second file of the name " + sitemap->name);
        }
    }

    const std::size_t total = relativePaths.size();
    if (!progress("Compressing the files") ||
        !log("Compressing " + std::to_string(total) + " files")) {
        return false;
    }
    std::size_t leftOut = 0;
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
            log("Left out, unreadable or named like another file but for letter case: " + folder +
                "/" + relative);
            ++leftOut;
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

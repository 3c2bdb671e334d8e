/*
 * Compiles a help project by running chmcmd on rewritten copies of its files. CompileHHP first
 * stages the contents and index, then an empty file for the book, and last the project that names
 * all three. It runs the program in the project folder, checks and repairs the result, and renames
 * it to its final name. Each staged file belongs to one StagedFiles object, whose destructor
 * deletes what is left on every return. A false answer from the progress callback ends the
 * compile, as a cancel does.
 */
#include "book/chm/chm_cmd_compiler.h"

#include "book/chm/chm_directory_header.h"
#include "book/chm/chm_project_staging.h"
#include "book/chm/chm_pseudo_terminal.h"
#include "html/folder_paths.h"
#include "job/bounded_file_read.h"
#include "platform/emergency_cleanup.h"
#include "platform/temp_file_name.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumetta {
namespace {

constexpr std::string_view STAGED_PREFIX = "~chmcmd";
// Attempts at claiming a free staged name when another process takes the
// one found free first.
constexpr int NAME_CLAIM_ATTEMPTS = 100;
// chmcmd's option that turns its HTML scan off: the scan reports anchors it
// cannot see as undefined, and the staged [FILES] list already names every
// file the book needs.
constexpr const char* NO_HTML_SCAN = "--no-html-scan";

// Removes the files it holds when it goes away (and, through the emergency
// cleanup, when the process has to end at once).
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles() {
        // This body runs before files_ is destroyed, so each file is unlinked while its
        // EmergencyFile still exists.
        for (const Staged& file : files_) {
            ::unlink(file.path.c_str());
        }
    }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    void add(std::string path) {
        // Built from `path` before the next line moves the string away.
        auto emergency = std::make_unique<EmergencyFile>(path);
        files_.push_back({std::move(path), std::move(emergency)});
    }
    // Drops the entry without deleting a file; for a path that has been renamed and is no longer
    // ours to remove.
    void forget(const std::string& path) {
        std::erase_if(files_, [&path](const Staged& file) { return file.path == path; });
    }

private:
    // The EmergencyFile sits behind a pointer so that it keeps its address when the vector grows
    // or erases entries.
    struct Staged {
        std::string path;
        std::unique_ptr<EmergencyFile> emergency;
    };
    std::vector<Staged> files_;
};

// The whole project or sitemap file at `path` (a regular file).
bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    return ReadWholeFile(path, SIZE_MAX, bytes) == FileRead::Read;
}

// A write may take fewer bytes than offered: if 4096 of 10000 are written, the loop goes on with
// the remaining 5904. An interrupted call is repeated, while a result of 0 counts as failure so
// the loop cannot spin. Empty input succeeds at once, which the book's placeholder relies on.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates the first free "<folder>/~chmcmd<n>.<extension>" with `bytes` in
// it and hands it to `staged`; empty when no file could be made.
std::string stageFile(const std::string& folder, std::string_view extension, std::string_view bytes,
                      StagedFiles& staged) {
    for (int attempt = 0; attempt < NAME_CLAIM_ATTEMPTS; ++attempt) {
        std::string path = MakeTempFileName(folder, STAGED_PREFIX, extension);
        // O_EXCL makes finding and claiming the name one step. EEXIST means another process was
        // faster, so a new name is tried; other errors end the attempts at once.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        // Registered before the bytes are written, so a half-written file is removed as well.
        staged.add(path);
        const bool written = writeAll(fd, bytes);
        // close stands first in the condition so that the descriptor is closed even after a failed
        // write. Its own error counts too, since a write failure may be reported only there.
        if (::close(fd) != 0 || !written) {
            return {};
        }
        return path;
    }
    return {};
}

// Uses lstat, so a symbolic link is not a regular file here and is not added to the book.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string errorText(int error) {
    return std::strerror(error);
}

} // namespace

ChmcmdCompiler::ChmcmdCompiler(ChmcmdSettings settings) : settings_(std::move(settings)) {}

bool ChmcmdCompiler::IsAvailable() const {
    return !FindExecutable(settings_.program).empty();
}

bool ChmcmdCompiler::CompileHHP(const std::string& projectPath, const ChmCompilerCallback& log,
                                const ChmCompilerCallback& progress) {
    const std::string folder = FolderOfPath(projectPath);
    if (projectPath.empty() || projectPath.front() != '/' || folder.empty()) {
        log("chmcmd: the project path is not absolute: " + projectPath);
        return false;
    }
    const std::string program = FindExecutable(settings_.program);
    if (program.empty()) {
        log("chmcmd: cannot find the program " + settings_.program);
        return false;
    }
    if (CompileCancelled() || !progress("Staging the project for chmcmd")) {
        return false;
    }
    std::string project;
    if (!readWholeFile(projectPath, project)) {
        log("chmcmd: cannot read the project file " + projectPath);
        return false;
    }
    const ChmProjectOptions options = ReadProjectOptions(project);
    if (options.compiledFile.empty()) {
        log("chmcmd: the project names no compiled file: " + projectPath);
        return false;
    }
    const std::string bookTarget = PathInFolder(folder, options.compiledFile);

    // From here on each return deletes the staged files, so the error paths below need no cleanup
    // of their own.
    StagedFiles staged;
    ChmcmdStagedNames names;
    std::vector<std::string> locals;
    // Stages a rewritten copy of one sitemap and stores its bare file name in `stagedName`. A
    // project without that sitemap is no error: the name stays empty and the result is true.
    auto stageSitemap = [&](const std::string& value, std::string_view extension,
                            std::string& stagedName) {
        if (value.empty()) {
            return true;
        }
        const std::string source = PathInFolder(folder, value);
        std::string text;
        if (!readWholeFile(source, text)) {
            log("chmcmd: cannot read " + source);
            return false;
        }
        const std::string path =
            stageFile(folder, extension, RelativeSitemap(text, folder, locals), staged);
        if (path.empty()) {
            log("chmcmd: cannot write a file in " + folder);
            return false;
        }
        stagedName = FileNameOfPath(path);
        return true;
    };
    if (!stageSitemap(options.contentsFile, "hhc", names.contentsFile) ||
        !stageSitemap(options.indexFile, "hhk", names.indexFile)) {
        return false;
    }
    // An empty file claims the book's temporary name until chmcmd writes it.
    const std::string bookTemporary = stageFile(folder, "chm", {}, staged);
    if (bookTemporary.empty()) {
        log("chmcmd: cannot write a file in " + folder);
        return false;
    }
    // Bare names are enough because chmcmd runs with the project folder as its working directory.
    names.compiledFile = FileNameOfPath(bookTemporary);

    // The files the contents and index name, and the default topic, go
    // into the book as well.
    std::vector<std::string> extraFiles;
    locals.push_back(options.defaultTopic);
    for (const std::string& local : locals) {
        // An entry that has no path relative to the folder, or is not a regular file there, is
        // skipped without a log line.
        std::optional<std::string> relative = ProjectRelativePath(local, folder);
        if (relative && isRegularFile(folder + "/" + *relative)) {
            extraFiles.push_back(*relative);
        }
    }
    std::vector<std::string> leftOut;
    const std::string stagedProject =
        RewriteProjectForChmcmd(project, folder, names, extraFiles, leftOut);
    for (const std::string& file : leftOut) {
        log("chmcmd: a file outside the project folder is left out: " + file);
    }
    // Staged last, because its text holds the names given to the contents, index and book files.
    const std::string stagedProjectPath = stageFile(folder, "hhp", stagedProject, staged);
    if (stagedProjectPath.empty()) {
        log("chmcmd: cannot write a file in " + folder);
        return false;
    }

    if (CompileCancelled() || !progress("Running chmcmd")) {
        return false;
    }
    const ChildOutcome outcome = RunInPseudoTerminal(
        program, {NO_HTML_SCAN, FileNameOfPath(stagedProjectPath)}, folder, settings_.timeLimit,
        [&](std::string_view line) { return log(line); }, [this] { return CompileCancelled(); });
    switch (outcome.end) {
    case ChildOutcome::End::NotStarted:
        log("chmcmd: cannot start " + program + ": " + errorText(outcome.error));
        return false;
    case ChildOutcome::End::TimedOut:
        // The cast drops fractions of a second: the default limit of ten minutes reads as 600, a
        // limit of 1500 ms as 1.
        log("chmcmd: no book after " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(settings_.timeLimit).count()) +
            " seconds; chmcmd was stopped");
        return false;
    case ChildOutcome::End::Stopped:
        // The run can end as stopped without a cancel, so the message is logged only if the cancel
        // check answers true.
        if (CompileCancelled()) {
            log("chmcmd: stopped");
        }
        return false;
    case ChildOutcome::End::Signalled:
        log("chmcmd: ended by signal " + std::to_string(outcome.signal));
        return false;
    case ChildOutcome::End::Exited:
        // An exit with code 0 is the only outcome that goes on to the checks below.
        if (outcome.exitCode != 0) {
            log("chmcmd: failed with exit code " + std::to_string(outcome.exitCode));
            return false;
        }
        break;
    }

    if (!progress("Checking the book")) {
        return false;
    }
    // The placeholder exists even if chmcmd wrote nothing, so the file's contents are tested, not
    // its presence.
    if (!IsChmBook(bookTemporary)) {
        log("chmcmd: no book was written");
        return false;
    }
    if (RepairFirstListingChunk(bookTemporary) == ChmDirectoryRepair::Unreadable) {
        log("chmcmd: the book's directory cannot be read");
        return false;
    }
    // The rename replaces an older book in one step; if it fails, that book stays as it was and
    // the temporary one is deleted.
    if (::rename(bookTemporary.c_str(), bookTarget.c_str()) != 0) {
        log("chmcmd: cannot move the book to " + bookTarget + ": " + errorText(errno));
        return false;
    }
    // The temporary name is free again after the rename, and another process may claim it, so it
    // must not be unlinked on return.
    staged.forget(bookTemporary);
    return true;
}

} // namespace lumetta

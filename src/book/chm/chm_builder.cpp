/*
 * Turns a job into a help book by writing the project files, compiling them and deleting them
 * again. ConvertJobToChm holds conversionLock throughout and publishes its host in
 * conversionTarget before it calls BuildChm. The compiler's log and cancel callbacks carry no host
 * argument, so they find the host through that global. The last log line has a lock of its own, so
 * reading it does not wait for a whole conversion.
 */
#include "book/chm/chm_builder.h"

#include "book/chm/chm_cmd_compiler.h"
#include "book/chm/chm_project_writer.h"
#include "book/chm/native_chm_compiler.h"
#include "html/folder_paths.h"
#include "platform/emergency_cleanup.h"
#include "platform/heap_settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

// One conversion at a time.
std::mutex conversionLock;
// Starts out true, so a query before the first conversion answers that nothing is running.
std::atomic<bool> conversionDone{true};
// The host of the running conversion; written only under conversionLock.
std::atomic<ChmConversionHost*> conversionTarget{nullptr};

std::mutex logTextLock;
std::string compilerLogText;

// Marks a conversion as running for its lifetime, with `host` as the
// target of its texts.
class RunningConversion {
public:
    // Needs conversionLock held, because a second instance would replace the first one's host.
    explicit RunningConversion(ChmConversionHost& host) {
        conversionDone.store(false, std::memory_order_release);
        conversionTarget.store(&host, std::memory_order_release);
    }
    // Runs in the reverse order of the constructor: the host is withdrawn first, so a thread that
    // reads the done flag set here no longer finds this host.
    ~RunningConversion() {
        conversionTarget.store(nullptr, std::memory_order_release);
        conversionDone.store(true, std::memory_order_release);
    }
    RunningConversion(const RunningConversion&) = delete;
    RunningConversion& operator=(const RunningConversion&) = delete;
};

// Without a running conversion the target is null and the text is dropped, so BuildChm called
// directly reports nothing to a host.
void sendToTarget(std::string_view text) {
    if (ChmConversionHost* host = conversionTarget.load(std::memory_order_acquire)) {
        host->ConvertMessage(text);
    }
}

bool targetCancelled() {
    ChmConversionHost* host = conversionTarget.load(std::memory_order_acquire);
    return host != nullptr && host->ConversionCancelled();
}

void removeIfNamed(const std::string& path) {
    if (!path.empty()) {
        ::unlink(path.c_str());
    }
}

// Follows symbolic links: a link to a regular file counts, a folder does not.
bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::unique_ptr<ChmCompiler> LoadHelpCompiler() {
    const char* choice = std::getenv("LUMETTA_HELP_COMPILER");
    // Only this exact spelling selects chmcmd; a different value or an unset variable leads to the
    // native compiler.
    if (choice != nullptr && std::string_view(choice) == "chmcmd") {
        auto chmcmd = std::make_unique<ChmcmdCompiler>();
        if (!chmcmd->IsAvailable()) {
            return nullptr; // no book: the caller says no compiler was found
        }
        return chmcmd;
    }
    return std::make_unique<NativeChmCompiler>();
}

int OnCompilerLog(std::string_view text) {
    std::string copy(text);
    {
        std::lock_guard guard(logTextLock);
        compilerLogText = copy;
    }
    // Sent after logTextLock is released, so a host that calls CompilerLogText from ConvertMessage
    // does not deadlock.
    sendToTarget(copy);
    return 1;
}

int OnCompilerProgress(std::string_view) {
    return 1;
}

bool ConversionDone() {
    return conversionDone.load(std::memory_order_acquire);
}

std::string CompilerLogText() {
    std::lock_guard guard(logTextLock);
    return compilerLogText;
}

ChmBuildResult BuildChm(const std::string& jobPath, const ChmProjectInputs& inputs,
                        ChmCompiler* compiler) {
    sendToTarget(CHM_PROGRESS_CONTENTS);
    const std::string contentsPath = WriteContentsFile(jobPath, inputs);
    sendToTarget(CHM_PROGRESS_INDEX);
    const std::string indexPath = WriteIndexFile(jobPath, inputs);
    sendToTarget(CHM_PROGRESS_PROJECT);
    const std::string projectPath =
        WriteProjectFile(jobPath, FileNameOfPath(contentsPath), FileNameOfPath(indexPath), inputs);
    // Removed at once should the process have to end during the compile.
    const EmergencyFile emergencyContents(contentsPath);
    const EmergencyFile emergencyIndex(indexPath);
    const EmergencyFile emergencyProject(projectPath);
    // The contents and index files were written before this test, so they have to be deleted on
    // this early return too.
    if (!fileExists(projectPath)) {
        removeIfNamed(contentsPath);
        removeIfNamed(indexPath);
        return ChmBuildResult::NoProject;
    }

    ChmBuildResult result = ChmBuildResult::NoCompiler;
    if (compiler != nullptr) {
        // The check looks the host up at each call, so the compiler is given no pointer to a host
        // that may go away.
        compiler->SetCancelCheck(targetCancelled);
        const bool written = compiler->CompileHHP(
            projectPath, [](std::string_view text) { return OnCompilerLog(text) != 0; },
            [](std::string_view text) { return OnCompilerProgress(text) != 0; });
        result = written ? ChmBuildResult::BookWritten : ChmBuildResult::CompileFailed;
    }
    std::fwrite(CHM_DONE_TEXT.data(), 1, CHM_DONE_TEXT.size(), stdout);
    // The text does not end in a newline, so a line-buffered output would hold it back without the
    // flush.
    std::fflush(stdout);

    removeIfNamed(contentsPath);
    removeIfNamed(indexPath);
    removeIfNamed(projectPath);
    return result;
}

ChmBuildResult ConvertJobToChm(const std::string& jobPath, ChmConversionHost& host) {
    std::unique_ptr<ChmCompiler> compiler = LoadHelpCompiler();
    return ConvertJobToChm(jobPath, host, CurrentChmProjectInputs(), compiler.get());
}

ChmBuildResult ConvertJobToChm(const std::string& jobPath, ChmConversionHost& host,
                               const ChmProjectInputs& inputs, ChmCompiler* compiler) {
    // Declared before `running` and therefore released after it: the next conversion cannot set
    // its host until this one's is withdrawn.
    std::lock_guard guard(conversionLock);
    RunningConversion running(host);
    if (!fileExists(jobPath)) {
        return ChmBuildResult::NoJob;
    }
    const HeapForBookBuild heap;
    return BuildChm(jobPath, inputs, compiler);
}

} // namespace lumetta

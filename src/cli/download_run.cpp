#include "cli/download_run.h"

#include "book/text/text_session_output.h"

#include "cli/audit_prompt.h"
#include "cli/console_session_host.h"
#include "cli/failed_urls_file.h"
#include "engine/download_target.h"
#include "engine/web_session.h"
#include "html/folder_paths.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "http/fetch_failure.h"
#include "http/http_client.h"
#include "job/job_file.h"
#include "job/job_path.h"
#include "job/options_store.h"
#include "job/project_lock.h"

#include <atomic>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace lumetta::cli {
namespace {

using Clock = std::chrono::steady_clock;

// How often the progress display is redrawn while the job runs.
constexpr std::chrono::milliseconds REFRESH_INTERVAL{200};
// How long one wait for the paused session lasts before it is reported.
constexpr std::chrono::milliseconds PARK_WAIT{100};

enum class Ending { Finished, Failed, Cancelled };

bool isFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

class DownloadRun {
public:
    DownloadRun(const CliRequest& request, ProgressStyle style, const RunStreams& streams,
                InterruptSignal& interrupt, DownloadOptions& liveOptions)
        : request_(request), streams_(streams), interrupt_(interrupt),
          jobPath_(jobPathFromSavePath(request.savePath)), display_(streams.out, style),
          prompt_(streams.in, streams.err, interrupt.flag()),
          host_(display_, streams.err, liveOptions.ENABLE_EDIT == 1 ? &prompt_ : nullptr,
                liveOptions),
          session_(&host_) {}

    int run(int32_t threadCount);

private:
    // The job has reached its end on its own, finished or with nothing: the
    // session thread is on its last steps and parks no more.
    bool jobEnding() const { return finished_.load() || host_.removedFromTree(); }
    // Waits, redrawing, until the session thread has ended.
    void waitForSessionThread();
    SessionCounts counts() const;
    // The cancel sequence; false when the job turned out to be ending on
    // its own and was left to end.
    bool cancel();
    // failed.txt for the run that has just ended: written when URLs failed;
    // the path, or empty when there is none.
    std::string writeFailedList();
    // The exit status of a job that got nothing, with a line saying why
    // when the root's failure tells more than the end-of-job message.
    int explainFailure();
    // The exit status of a job that finished: EXIT_OUTPUT without its book.
    int finishedStatus();
    void printSummary(Ending ending, const SessionCounts& counts, bool jobFileWritten,
                      const std::string& failedList);
    void say(const std::string& line) { display_.printLine(streams_.err, "lumetta-cli: " + line); }

    const CliRequest& request_;
    const RunStreams& streams_;
    InterruptSignal& interrupt_;
    const std::string jobPath_;
    TerminalProgress display_;
    AuditPrompt prompt_;
    ConsoleSessionHost host_;
    // Outlives the session, whose thread hands it pages.
    TextOutputPool textOutput_;
    TWebSession session_;
    std::atomic<bool> finished_{false};
    Clock::time_point begin_ = Clock::now();
};

SessionCounts DownloadRun::counts() const {
    SessionCounts counts;
    counts.pages = session_.processedPages.load();
    counts.files = session_.downloadedFiles.load();
    counts.bytes = session_.downloadedBytes.load();
    counts.queued = session_.queuedUrls.load();
    counts.failed = session_.failedCount.load();
    counts.elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - begin_);
    return counts;
}

bool DownloadRun::cancel() {
    // During the book build the conversion sees the request itself and
    // stops the compiler; the job then ends on its own.
    if (jobEnding() || host_.converting() || session_.getState() == STATE_STOPPED) {
        return false;
    }
    if (display_.style() != ProgressStyle::Quiet) {
        say("cancelling (Ctrl+C again quits at once)");
    }
    session_.hardPauseAll();
    // Workers are deleted only while the session thread is parked: it must
    // not be taking a download back from one of them. hardPauseAll waits a
    // bounded time; a session thread still busy with a page parks at its
    // next state check.
    while (!session_.waitUntilParked(PARK_WAIT)) {
    }
    // Ended rather than parked: the job reached its end meanwhile.
    if (jobEnding()) {
        return false;
    }
    session_.deleteWorkers();
    // The pages processed so far get their text files, whole.
    session_.waitForPageTexts();
    // No worker writes any more: the links to what never came (still
    // queued, cut off) go back to the web.
    session_.repairLinks();
    // The job file and the shortcut live in the source folder, which does
    // not exist yet when nothing has been downloaded.
    EnsureFolder(FolderOfPath(jobPath_));
    session_.createShortcut();
    session_.terminate();
    session_.setState(STATE_STOPPED);
    return true;
}

int DownloadRun::run(int32_t threadCount) {
    session_.setFinishHandler([this](TWebSession&, int32_t) {
        // The last step of a job that ended normally: the job file and the
        // shortcut are written, and the outputs have been asked of the host
        // (ConsoleSessionHost::sessionConvert).
        finished_.store(true);
        interrupt_.wake();
    });
    // The main thread waits on the interrupt signal between refreshes; the
    // end of the job wakes it, so the run ends as soon as the job does.
    host_.setRemovedHandler([this] { interrupt_.wake(); });
    // Pages are rendered to text on their workers or on the pool's threads,
    // named and written in page order.
    AttachTextOutput(session_, textOutput_);
    host_.setResultHandling(request_.open, !request_.quiet, &interrupt_.flag());
    // A list left by an earlier run over the same folder would claim
    // failures of this one.
    if (!removeFailedUrls(failedUrlsPath(jobPath_))) {
        say("cannot remove the old list of failed URLs: " + failedUrlsPath(jobPath_));
    }
    begin_ = Clock::now();
    session_.setRestart(request_.restart);
    {
        SignalsBlockedForNewThreads blocked;
        session_.start(request_.url, jobPath_, threadCount);
    }
    if (!session_.hasThread()) {
        say("the crawl session could not start a thread");
        return EXIT_JOB_FAILED;
    }
    if (session_.resumedUrls.load() > 0 && display_.style() != ProgressStyle::Quiet) {
        display_.printLine(streams_.out, "resuming " + plural(session_.resumedUrls.load(),
                                                              "queued URL", "queued URLs"));
    }
    session_.enableProgress();
    session_.resumeAll();

    Ending ending = Ending::Failed;
    bool jobFileWritten = false;
    while (true) {
        if (jobEnding()) {
            // Decided only once the thread has ended: a normal end may
            // reach the host's tree removal before the finish handler.
            waitForSessionThread();
            ending = finished_.load() ? Ending::Finished : Ending::Failed;
            break;
        }
        if (interrupt_.wait(REFRESH_INTERVAL)) {
            if (cancel()) {
                const SessionCounts last = counts();
                jobFileWritten = session_.saveJobFile() == 1;
                display_.clearRows();
                display_.close();
                printSummary(Ending::Cancelled, last, jobFileWritten, writeFailedList());
                return EXIT_CANCELLED;
            }
            // Ending on its own (or building the book, which the request
            // stops): let it end; a second Ctrl+C quits at once.
            while (!jobEnding()) {
                display_.refresh(counts());
                std::this_thread::sleep_for(REFRESH_INTERVAL);
            }
            continue;
        }
        display_.refresh(counts());
    }
    session_.stopThread();
    session_.deleteWorkers();
    const SessionCounts last = counts();
    display_.close();
    jobFileWritten = ending == Ending::Finished && isFile(jobPath_);
    const bool bookCancelled = host_.bookOutcome() == BookOutcome::Cancelled;
    if (ending == Ending::Finished && bookCancelled) {
        ending = Ending::Cancelled;
    }
    const std::string failedList = writeFailedList();
    const int status = ending == Ending::Cancelled  ? EXIT_CANCELLED
                       : ending == Ending::Finished ? finishedStatus()
                                                    : explainFailure();
    printSummary(ending, last, jobFileWritten, failedList);
    return status;
}

int DownloadRun::explainFailure() {
    const std::string reason =
        failureReasonOf(session_.failedUrls, EncodeRequestUrl(session_.rootUrl.text));
    if (reason == FAILURE_CERTIFICATE) {
        const HttpClient::FailureDetail detail = processHttpClient().lastFailureDetail();
        say("the certificate of " + detail.host + " was not accepted: " + detail.text);
        say("to trust a private certificate authority, give --ca-file FILE or set "
            "SSL_CERT_FILE");
        return EXIT_CERTIFICATE;
    }
    const bool viaProxy = request_.download.PROXY_ENABLE == 1;
    if (viaProxy && (reason == FAILURE_PROXY_AUTH || reason == "407")) {
        say("Proxy authentication failed: the proxy " + request_.download.PROXY_NAME +
            " refused the user name or password");
        return EXIT_PROXY_AUTH;
    }
    if (reason == FAILURE_FILE) {
        say("the first page could not be written in " + FolderOfPath(jobPath_));
        return EXIT_SAVE_PATH;
    }
    return EXIT_JOB_FAILED;
}

int DownloadRun::finishedStatus() {
    if (!wantsChmOutput(request_.system)) {
        return EXIT_FINISHED;
    }
    const BookOutcome book = host_.bookOutcome();
    return book == BookOutcome::Written || book == BookOutcome::NotAsked ? EXIT_FINISHED
                                                                         : EXIT_OUTPUT;
}

void DownloadRun::waitForSessionThread() {
    while (!session_.waitUntilParked(REFRESH_INTERVAL)) {
        display_.refresh(counts());
    }
}

std::string DownloadRun::writeFailedList() {
    if (session_.failedCount.load() == 0) {
        return {};
    }
    const std::string path = failedUrlsPath(jobPath_);
    if (!writeFailedUrls(session_.failedUrls, path)) {
        say("the list of failed URLs could not be written: " + path);
        return {};
    }
    return path;
}

void DownloadRun::printSummary(Ending ending, const SessionCounts& counts, bool jobFileWritten,
                               const std::string& failedList) {
    if (ending != Ending::Failed && !jobFileWritten) {
        say("the job file could not be written: " + jobPath_);
    }
    if (display_.style() == ProgressStyle::Quiet) {
        return;
    }
    std::FILE* out = streams_.out;
    const char* label = ending == Ending::Finished    ? "Finished"
                        : ending == Ending::Cancelled ? "Cancelled"
                                                      : "Failed";
    std::string line = std::string(label) + ": " + plural(counts.pages, "page", "pages") + ", " +
                       plural(counts.files, "file", "files") + ", " +
                       std::to_string(counts.failed) + " failed, " +
                       TerminalProgress::formatBytes(counts.bytes) + " in " +
                       std::to_string(counts.elapsed.count()) + " s";
    if (ending == Ending::Cancelled) {
        line += "; " + plural(counts.queued, "URL", "URLs") + " still queued";
    }
    std::fprintf(out, "%s.\n", line.c_str());
    if (!failedList.empty()) {
        std::fprintf(out, "Failures:   %s\n", TerminalProgress::printable(failedList).c_str());
    }
    if (ending == Ending::Failed) {
        std::fflush(out);
        return;
    }
    if (jobFileWritten) {
        std::fprintf(out, "Job file:   %s\n", TerminalProgress::printable(jobPath_).c_str());
    }
    const std::string firstPage =
        LocalPathForUrl(session_.namingContext, FoldQuery(session_.rootUrl.text));
    if (isFile(firstPage)) {
        std::fprintf(out, "First page: %s\n", TerminalProgress::printable(firstPage).c_str());
    }
    for (const std::string& result : host_.results()) {
        std::fprintf(out, "Result:     %s\n", TerminalProgress::printable(result).c_str());
    }
    std::fflush(out);
}

} // namespace

int runDownload(const CliRequest& request, ProgressStyle style, const RunStreams& streams,
                InterruptSignal& interrupt) {
    OptionsStore& store = OptionsStore::instance();
    store.setDownloadOptions(request.download);
    store.setSystemOptions(request.system);
    // One run per project, held until this function returns. A lock that
    // cannot be made (no project folder can be created) is left to the run,
    // which then fails on the same folder and says so.
    ProjectLock lock;
    if (lock.acquire(jobPathFromSavePath(request.savePath)) == ProjectLock::Result::Busy) {
        const std::string holder = lock.holder().empty() ? "another run" : lock.holder();
        std::fprintf(streams.err, "lumetta-cli: another run is working on the project of %s (%s)\n",
                     TerminalProgress::printable(request.savePath).c_str(),
                     TerminalProgress::printable(holder).c_str());
        return EXIT_PROJECT_LOCKED;
    }
    const std::string jobPath = jobPathFromSavePath(request.savePath);
    for (const std::string& other : OtherJobFilesBeside(jobPath)) {
        std::fprintf(streams.err,
                     "lumetta-cli: warning: the job %s shares its project folder and mirror "
                     "with the job %s (the project name is the name up to its first dot)\n",
                     TerminalProgress::printable(FileNameOfPath(jobPath)).c_str(),
                     TerminalProgress::printable(other).c_str());
    }
    if (!removeFileAtSavePath(request.savePath)) {
        std::fprintf(streams.err, "lumetta-cli: cannot delete the file at the save path %s\n",
                     TerminalProgress::printable(request.savePath).c_str());
        return EXIT_USAGE;
    }
    DownloadRun run(request, style, streams, interrupt, *store.downloadOptions());
    return run.run(workerThreadCount(*store.systemOptions()));
}

} // namespace lumetta::cli

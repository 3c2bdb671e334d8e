// TWebSession: one crawl session, the job it runs and its worker pool.
//
// The session owns two file-backed URL queues (resources and pages), a fixed
// pool of TWebTask workers, and a thread of its own. Its thread loops in
// rounds: take finished downloads back from the workers (retrying failed
// ones, processing downloaded ones), check the limits and the end of the job,
// hand queued URL lines to idle workers (resources before pages), then wait
// up to ROUND_WAIT, or less when a worker finishes and wakes it. When that
// hand-out used up both queues and no worker is busy, nothing could wake
// it: the next round starts at once and ends the job.
//
// States: construction 3; start() creates the thread (3) and sets 2 (paused);
// the caller's resumeAll sets 1. The user interface pauses (2) and resumes
// (1) it; the end of the job, a cancel and the close of the program set 0.
//
// Threads: the user-interface thread creates the session, calls start, and
// afterwards only changes states (pause/resume/stop) and asks for row stops
// until the session thread has been stopped; queues, link lists, counters
// and page processing belong to the session thread. Workers are touched by
// the session thread only while they are parked, and a worker's thread is
// replaced (a row stop) only by the session thread, so that dispatch never
// meets a worker whose thread is being replaced. The counters are atomics so
// that a progress display may read them at any time. The text of a page may
// be rendered on threads of the PageTextWriter's own, from bytes taken on the
// session thread, or on the worker that wrote the page (PageTextRenderer);
// either way its text file is named and written in page order, and finish
// waits for that work before any output reads the text folder. Each worker rewrites the pages it
// downloads on its own thread (rewriteOnWorker), reading only what stays fixed during a job
// (options, root, naming), what this job knows of the mirror's files (KnownPaths, which locks)
// and which URLs it has given up (givenUp, which locks); recording and queueing the links stays on
// the session thread, in the order the downloads are taken back.
#pragma once

#include "engine/buffer_file.h"
#include "engine/known_paths.h"
#include "engine/link_repair.h"
#include "engine/page_link_journal.h"
#include "engine/session_host.h"
#include "engine/url_task.h"
#include "engine/web_task.h"
#include "engine/written_page_links.h"
#include "html/local_naming.h"
#include "job/download_options.h"
#include "job/system_options.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace lumetta {

// The longest wait between two rounds of the session loop.
inline constexpr std::chrono::milliseconds ROUND_WAIT{100};
// How often a row stop tells a worker again to stop until its thread ends.
inline constexpr std::chrono::milliseconds STOP_POLL{20};

// End-of-job messages of a session that got nothing.
inline constexpr std::string_view NOTHING_DOWNLOADED =
    "Download Web Source Failure,Please Verify You Url,or Internet!";
inline constexpr std::string_view NO_PAGE_DOWNLOADED = "Please Verify You Url,or Internet!";

// The shut-down countdown after a finished job, and its text.
inline constexpr int32_t SHUTDOWN_COUNTDOWN_SECONDS = 30;
inline constexpr std::string_view SHUTDOWN_COUNTDOWN_TEXT =
    "Your computer will be shut down in 30 seconds. Click \"Cancel\" if you want to shut down "
    "later.";

struct LinkQueues;

class TWebSession : public URL_TASK, public TExec {
public:
    // Writes the text of one processed HTML page (its record gives the URL
    // and the local file) when text output is wanted. Runs on the session
    // thread after the page's links have been queued, page after page. It
    // may hand the work to threads of its own (TextOutputPool), as long as
    // the page's bytes are taken before it returns (the link repair may
    // rewrite the page later) and the PageTextDrain waits for that work.
    using PageTextWriter = std::function<void(TWebSession&, const URL_RECORD& page)>;
    // Waits until the text of every page given to the PageTextWriter has
    // been written (or skipped).
    using PageTextDrain = std::function<void()>;
    // Renders the text of a page on the worker that has just written it:
    // `bytes` are the page as its file holds it. Returns what is left of
    // the page's text output (naming and writing its text file), which the
    // session thread runs in place of the PageTextWriter, in page order; an
    // empty function when the page gets no text file. Runs on any number of
    // worker threads at once: it touches only what it is given and what the
    // returned function takes along.
    using PageTextRenderer = std::function<std::function<void()>(
        TWebSession&, const URL_RECORD& page, std::string_view bytes)>;
    // Called on the session thread when the job ends normally, after the
    // job file and the shortcut have been written: the outputs, the history.
    using FinishHandler = std::function<void(TWebSession&, int32_t flag)>;

    // `host` may be null: then nothing is shown and nothing is reported.
    explicit TWebSession(SessionHost* host);
    ~TWebSession() override;

    CBufferFile resourceQueue;
    CBufferFile pageQueue;
    std::vector<std::string> foundResourceLinks;
    std::vector<std::string> foundPageLinks;
    std::vector<std::unique_ptr<TWebTask>> workers;
    URL_RECORD rootUrl;
    NamingContext namingContext;
    std::string jobPath;
    std::string jobFileName;
    const DownloadOptions* downloadOptions = nullptr;
    const SystemOptions* systemOptions = nullptr;
    int32_t historyRecorded = 0;
    int32_t started = 0;
    TWebTask* currentTask = nullptr;
    std::atomic<uint64_t> lastTaskBytes{0};
    std::atomic<uint32_t> dispatchedCount{0};
    std::atomic<uint64_t> totalBytes{0};
    uint64_t maxTotalBytes = 0;
    std::atomic<uint32_t> parsedPageCount{0};
    int32_t lastStartResult = 0;
    // For progress displays, counted whatever the limits say: files taken
    // back as downloaded, their bytes, and URL lines still queued (updated
    // once per round).
    std::atomic<uint32_t> downloadedFiles{0};
    std::atomic<uint64_t> downloadedBytes{0};
    // HTML pages downloaded and processed in this run, each once
    // (parsedPageCount also counts a page met again whose file exists).
    std::atomic<uint32_t> processedPages{0};
    std::atomic<uint32_t> queuedUrls{0};
    // URLs given up (an error status, no connection, the size limit, ...),
    // and one line for each in failedUrls: "<URL> <reason>\n", the URL in
    // its request form (no blanks), the reason as TWebTask::failureReason
    // gives it. The file is created at the first failure; read it only once
    // the session thread has ended.
    std::atomic<uint32_t> failedCount{0};
    CBufferFile failedUrls;
    // URL lines taken over from the job file of an earlier run by start().
    std::atomic<uint32_t> resumedUrls{0};

    void run() override;
    void resumeIfPaused(int32_t unused) override;
    // The end of a job, on the session thread, in this order: job file,
    // shortcut; the CHM conversion through the host and the book opened;
    // the text folder created and opened; with no output the source folder opened; the
    // session removed from the workspace tree; the history record; then the
    // FinishHandler; with `flag` set and MACHINE_SHUTDOWN on, the shut-down
    // countdown and the power-off request, both through the host.
    void finish(int32_t flag) override;
    void enableProgress() override;
    void disableProgress() override;
    // Prepare (on the session thread): options, proxy and connection
    // settings, a fresh default page name map, no content language, the
    // total byte limit. Returns 0.
    int beginExec() override;
    // Release the workers and clear the grid. Returns 0.
    int endExec() override;

    // Creates both queue files when they are not open yet; then queues the
    // URL (unless empty): a resource on the resource queue, anything else on
    // the page queue, where it also becomes the root URL.
    void addRootUrl(std::string_view url);
    // The naming context becomes the folder of `path` (the source folder).
    void setJobPath(std::string_view path);
    // Collection mode: appends each URL line to the page queue.
    void addCollectedUrls(const std::vector<std::string>& urls);
    // Collection mode: the pages written into the source folder before this
    // session (the collected pages). Call before start, which records them
    // once the project's records are open: their local links take part in
    // the link repair at the end of the job, and each gets a page link
    // record without links, so that a dispatch of its URL that finds its
    // file follows nothing and never rewrites it as a downloaded page (its
    // links are those the collection hands to queueFoundLinks). Pages
    // outside the source folder are ignored.
    void addWrittenPages(std::vector<WrittenPageLinks> pages);
    // The scope filter over this session's queues and options.
    void queueFoundLinks(std::vector<std::string>& list, int32_t mode, int32_t kinds);
    void queueLinksOfPage(const URL_RECORD& page, int32_t mode, int32_t kinds);
    // addRootUrl, setJobPath, openProjectRecords, the written pages
    // (addWrittenPages), resumeJob (unless a restart was asked), createWorkers,
    // then the session thread (left paused, state 2) and the grid's rows. Returns 1.
    //
    // Resuming. A job runs over what earlier runs on the same save path left
    // in the project folder: their mirror, their job file, and the records
    // they kept in the project's state folder (JobIdentity::stateFolder): the
    // links of every page they processed (PageLinkJournal) and those of the
    // link repair (LinkRepair::keepIn). Files in the mirror are not fetched
    // again; a page found there has its links followed from its record, as if
    // it had just been downloaded, so that what an earlier run never got to
    // (a cancel, a kill, a file deleted since) is fetched now, and a page that
    // an earlier run downloaded but never processed (it ended abruptly) is
    // processed now. The caller holds the project's lock (ProjectLock) from
    // before start until the job has ended.
    int start(std::string_view rootUrl, std::string_view jobPath, int32_t threadCount);
    // start() ignores the job file of an earlier run (its queue and its
    // done pages); the mirror and the records are still used.
    void setRestart(bool restart) { restart_ = restart; }
    // Opens the records of earlier runs in the project's state folder (made
    // when missing) and removes the partial files an abrupt end left in the
    // mirror. Without a job path, or when the state folder cannot be made,
    // the records stay temporary and nothing of earlier runs is followed.
    void openProjectRecords();
    // When the job file at jobPath belongs to the same root URL: queues its
    // pending page and resource lines as they were (depth bytes kept) after
    // what is queued, and keeps its done pages for the next job file. Sets
    // and returns resumedUrls.
    uint32_t resumeJob();

    // Pauses the session and every worker in a transfer (state 1).
    void pauseAll();
    // Resumes the session and every paused worker.
    void resumeAll();
    // Pauses the session and every worker and waits (bounded) until their
    // threads have parked, so nothing moves while a cancel proceeds.
    void hardPauseAll();
    // Stops the session and its workers (when not stopped already).
    void stopAll();

    int createWorkers(int32_t count);
    void deleteWorkers();

    // Stop on one grid row: the worker's thread is stopped, its download
    // closed (a partial file is deleted), its row freed, and it gets a new,
    // idle thread; its URL is dropped (not retried, not listed as failed).
    //
    // While the session thread runs, the stop is carried out by that thread
    // at the start of its next round, never during a take-back or dispatch
    // pass; a worker whose download has ended as done by then is left to the
    // take-back (its file is kept and processed). A stop asked while the
    // session is paused waits until it is resumed; stops still waiting when
    // the session thread ends are dropped (the job is over, or its workers
    // are being deleted). When no session thread runs (never started, or
    // ended), the stop is carried out at once on the calling thread.
    //
    // requestRowStop returns at once: the caller for a thread that the
    // engine's synchronous reports wait for (the desktop's user-interface
    // thread). restartWorker waits until the stop has been carried out or
    // dropped; on the session thread itself it stops at once.
    void requestRowStop(TWebTask& worker);
    void restartWorker(TWebTask& worker);

    // Writes the job file at jobPath: the root URL, the page entries handed
    // out whose files exist (after those of the resumed job file), and what
    // is still queued. Reads both queues to
    // their ends, so it runs only when the session thread no longer
    // dispatches (end of job, after a cancel paused it, at close). Returns 1,
    // or 0 when the file cannot be written.
    int saveJobFile();
    // Writes "ShortCut RootPage.desktop" in the source folder, a link to the
    // first local page: the root URL's file in auto mode, the one collected
    // page in collection mode (`collectedPages` must hold exactly one).
    // Returns 1, or 0 when there is no such page or the file cannot be
    // written.
    int createShortcut(const std::vector<std::string>& collectedPages = {});
    // Adds the job to the download history, once per session.
    void recordHistory();

    // Takes a downloaded URL back from `worker` (state 4): closes its file,
    // counts its bytes; an HTML page (rewritten by its worker: local links,
    // scripts and handlers removed) has its links queued by the scope rules
    // and its text written; frees its row.
    void processDownload(TWebTask& worker);

    // Worker thread: rewrites the page `worker` has just downloaded into
    // worker.page, when the job processes it. It reads only the options, the
    // root, the naming and KnownPaths, and reports on the worker's own row;
    // links are recorded and queued later by the session thread. With
    // `downloaded`, the page's bytes come from there instead of its file,
    // and with `write` the rewritten page goes there instead of replacing
    // the file (PageRewriteContext).
    void rewriteOnWorker(TWebTask& worker, const std::string* downloaded = nullptr,
                         const std::function<bool(std::string_view)>& write = {});
    // Whether the URL `worker` fetches is named as a page this job rewrites
    // (its body is then held in memory while it downloads). Session thread,
    // or the worker while it runs.
    bool holdsPage(const TWebTask& worker) const;
    // Worker thread: renders the text of the page `worker` has rewritten
    // and just written (`bytes`, as in its file) into worker.page, when the
    // job writes text files and a PageTextRenderer is set.
    void renderTextOnWorker(TWebTask& worker, std::string_view bytes);

    // Turns every local link whose file never came (failed, given up, still
    // queued) back into its absolute URL and removes empty folders from the
    // mirror. Runs at the end of every job (finish runs it first; a cancel
    // and the close of the program call it) while no worker writes.
    LinkRepairResult repairLinks();

    // Whether a worker is still fetching (or about to retry) the URL whose
    // final local file is `path`. Session thread only.
    bool inFlight(const std::string& path) const;
    // Whether anything exists at the local path `path`, as this job knows
    // it (KnownPaths): asked of the file system once per path, and true for
    // every file the job has downloaded, taken back or not. Session thread
    // only.
    bool pathExists(const std::string& path) const;
    // EnsureFolder(`path`), once per folder and job. Session thread only.
    bool folderReady(const std::string& path) { return knownPaths_.ensureFolder(path); }

    SessionHost* host() const { return host_; }
    void setPageTextWriter(PageTextWriter writer, PageTextDrain drain = {},
                           PageTextRenderer renderer = {}) {
        pageTextWriter_ = std::move(writer);
        pageTextDrain_ = std::move(drain);
        pageTextRenderer_ = std::move(renderer);
    }
    // Waits for the text output of the pages processed so far (the
    // PageTextDrain). finish runs it before any output that reads the text
    // folder; a front end that cancels or closes a session calls it once the
    // session thread is parked or stopped, before it reports the job over.
    void waitForPageTexts();
    void setFinishHandler(FinishHandler handler) { finishHandler_ = std::move(handler); }

private:
    // The scope filter's view of this session: options, root, naming,
    // queues, stop state and what the job knows of the mirror.
    LinkQueues linkQueues();
    bool allIdle() const;
    // Counts and lists the URL `worker` failed on, and remembers it so that
    // no later link makes the job ask for it again.
    void recordFailure(const TWebTask& worker);
    // Whether the URL whose local path is `localPath` was given up on.
    bool failedBefore(const std::string& localPath) const;
    // Publishes the number of URL lines still queued (queuedUrls).
    void countQueuedUrls();
    // The row stop itself, on the session thread, or on the caller's thread
    // when no session thread runs (then no worker is in a transfer).
    void restartWorkerNow(TWebTask& worker, bool onSessionThread);
    // Carries out the row stops asked since the last round.
    void serveRowStops();
    // The session loop has ended: stops still asked are dropped and their
    // waiters released; later stops run on the caller's thread.
    void endRowStops();
    // One take-back pass: a failed worker is resumed for another attempt
    // while its failure is retryable and its failure count does not exceed
    // the stored CONNECT_TRY index; else its URL is given up and recorded.
    // One dispatch pass: only idle workers get a new URL.
    void takeBack();
    void dispatch();
    // The end of the job; the thread then ends.
    void endOfJob();
    // A URL queue could not be written or read back: it has lost entries,
    // so the job cannot be finished.
    bool queueFailed() const { return pageQueue.failed() || resourceQueue.failed(); }
    // The end of a job whose queue failed: the workers stop and their
    // unfinished files go, the links to files that never came go back to
    // the web, the job file (status: URLs still queued) and the shortcut are
    // written when they can be, and the host shows BUFFER_FILE_CREATE_FAILED
    // and removes the session from the tree. No book, no history record.
    void endOnQueueFailure();
    const DownloadOptions& options() const;
    // The kinds a page at `depth` follows in `mode`.
    int32_t kindsToFollow(int32_t mode, uint8_t depth) const;
    // Whether the job rewrites the pages among what `worker` fetches (its
    // mode, the URL's type).
    bool rewritesPagesOf(const TWebTask& worker) const;
    // Whether the download `worker` holds is a page this job processes.
    bool processesPage(const TWebTask& worker) const;
    // Rewrites the page the worker holds into `page`. A link is written as
    // a local link when the scope rules follow its target or `inMirror`
    // says the target's file is in the mirror already.
    void rewriteInto(TWebTask& worker, const std::string& contentType, RewrittenPage& page,
                     const std::function<bool(const std::string&)>& inMirror,
                     const std::string* downloaded = nullptr,
                     const std::function<bool(std::string_view)>& write = {});
    // Rewrites the page the worker holds on the session thread, then
    // finishes it.
    void processPage(TWebTask& worker, const std::string& contentType);
    // Records the links of a rewritten page with the link repair, queues
    // them by the scope rules (the audit may drop pages), records them in
    // the journal and writes the page's text.
    void finishPage(TWebTask& worker, RewrittenPage page);
    // A page the dispatch found in the mirror: its recorded links go through
    // the scope filter (once per job), or, when an earlier run downloaded it
    // without processing it, it is processed now.
    void followExistingPage(TWebTask& worker);
    // Whether a link to the existing file at `path` is still queued: a page
    // whose links this job has not followed yet and that has a record (or
    // may be unprocessed).
    bool followsExisting(const std::string& path) const;
    // The name of `path` relative to the source folder; empty outside it.
    std::string nameInSource(const std::string& path) const;
    // Records the pages of addWrittenPages with the link repair and the
    // journal, as if this session had processed them.
    void recordWrittenPages();

    SessionHost* host_;
    // Hashes of the local paths of the URLs given up in this job: 8 bytes
    // (and the set's overhead) per failed URL.
    std::unordered_set<std::size_t> failedPaths_;
    // The URLs given up in this job (hashes of their text), for workers:
    // a page rewritten later links to them absolute at once.
    mutable std::mutex givenUpLock_;
    std::unordered_set<std::size_t> givenUpUrls_;
    std::atomic<bool> anyGivenUp_{false};
    bool givenUp(std::string_view url) const;
    // What this job knows about which local paths exist.
    mutable KnownPaths knownPaths_;
    PageTextWriter pageTextWriter_;
    PageTextDrain pageTextDrain_;
    PageTextRenderer pageTextRenderer_;
    // Set by beginExec, before any worker runs: pages get their text
    // rendered on their workers.
    bool textOnWorkers_ = false;
    // deleteWorkers is taking back a page finished as the workers stopped.
    bool takingBackAtStop_ = false;
    FinishHandler finishHandler_;
    LinkRepair linkRepair_;
    PageLinkJournal journal_;
    // Hashes of the local paths of the pages whose links this job has
    // followed (processed, or followed from their record).
    std::unordered_set<uint64_t> followed_;
    bool restart_ = false;
    // The done page lines of the resumed job file.
    CBufferFile earlierDone_;
    // Pages written before the session started, until start records them.
    std::vector<WrittenPageLinks> writtenPages_;

    // Row stops asked of the session thread. `rowStopsServed_` counts the
    // stops carried out or dropped, in the order asked, so a waiter knows
    // when its own has been.
    std::mutex rowStopLock_;
    std::condition_variable rowStopDone_;
    std::vector<TWebTask*> rowStops_;
    uint64_t rowStopsAsked_ = 0;
    uint64_t rowStopsServed_ = 0;
    bool loopServesRowStops_ = false; // the session thread will serve them
    std::atomic<std::thread::id> sessionThread_{};
};

} // namespace lumetta

// TWebTask: one worker of a crawl session.
//
// A worker has a thread of its own and the state of the one URL it works on.
// The session (on its own thread) assigns a URL line, calls beginExec
// (StartFetch: decide the local file, create it, open the HTTP session)
// while the worker is parked, sets state 1 and wakes it; the worker's thread
// opens the request, runs the transfer loop, which streams the body into the
// file in 1024-byte chunks, and ends in state 4 (done) or 5 (failed); the
// session takes it back and calls endExec (EndFetch: close everything,
// state 3).
//
// The request is opened by the worker's thread when the transfer starts, so
// the session thread never waits on a server; a URL that cannot be opened
// fails like a broken transfer (lastError 138) and is retried.
//
// Error responses. A final status of 400 or above fails the fetch before any
// byte of the body is written. failureReason() then holds the status number
// and retryable() says whether another attempt may help: 408, 429 and 5xx
// may, any other error status may not. A retryable answer with a Retry-After
// (seconds or an HTTP-date) of up to RETRY_AFTER_LIMIT makes the next
// attempt wait that long; a longer Retry-After makes the failure final.
//
// The retry wait runs on the worker's own thread at the start of the next
// attempt (after the session's take-back decided to retry and resumed it):
// the worker parks in short slices until the time has come, so the session
// thread and the other workers go on, a pause holds the wait, and a stop
// (of the worker or of the session) ends it at once.
//
// Files. The body goes into a partial file beside the final one
// (partial_download.h), which is renamed to the final name only when the
// transfer has ended as done, so a file under its final name is always
// complete, even after a crash or a kill. Whenever a transfer is given up,
// stopped, cancelled, answered with an error status, refused by the size
// limit or cannot be written (a full disk), endExec deletes the partial
// file. A retry restarts the transfer on a fresh request and an empty
// partial file. A partial file left by an interrupted earlier run is
// ignored by the existence test and replaced when its URL is fetched again.
// A URL whose file another worker of the session is still fetching (the
// same URL queued twice) ends at once with FETCH_ERR_EXISTS, as it would
// once that file is there.
//
// Size. A body is never longer than the byte limit: MAX_FILE_SIZE when
// ENABLE_LIMIT is on, and FETCH_FILE_CEILING in any case. A Content-Length
// over it is refused before any byte is read; a body that passes it (longer
// than announced, or never announced) is stopped as soon as it does. Either
// way the URL fails for good with FAILURE_SIZE_LIMIT and leaves no file.
//
// Pages. When the transfer of a page that the session processes has ended
// as done, the worker's thread rewrites it (TWebSession::rewriteOnWorker)
// before it reports state 4, so the pages of a crawl are parsed on all
// workers at once; the session thread then only records and queues the
// links the rewrite left in `page`.
//
// Threads: the worker's thread touches only its own transfer state (file,
// request, byte count, failure, `page`) and writes states 4 and 5, never over
// a stop (state 0) that came while it worked, so a stopped worker always
// ends. The session calls beginExec and endExec only while the worker is
// parked (states 2, 3, 4, 5) and reads byteTotal, the URL record, lastError,
// the failure and `page` after it has seen state 4 or 5 (published by the
// release store of the state).
#pragma once

#include "engine/progress_reporter.h"
#include "engine/url_task.h"
#include "http/fetcher.h"
#include "http/http_client.h"
#include "job/download_options.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Largest page body held in memory while it downloads; a larger page goes
// to its partial file as it comes, and is read back to be rewritten.
inline constexpr std::size_t PAGE_BODY_IN_MEMORY_BYTES = std::size_t{1} << 20;

// What a worker made of the page it downloaded.
struct RewrittenPage {
    bool rewritten = false; // the page went through RewritePage
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    // The target URLs (no fragment) of the links written as local links,
    // once per occurrence, for the link repair.
    std::vector<std::string> localLinks;
    // The target URLs of the links written absolute because their URLs had
    // been given up in this job, once per occurrence.
    std::vector<std::string> givenUpLinks;
    // The page's text was rendered on its worker (PageTextRenderer); `text`
    // then queues its text file (empty: the page gets none).
    bool textRendered = false;
    std::function<void()> text;
};

class TWebTask : public URL_TASK, public TExec {
public:
    TWebTask() = default;
    ~TWebTask() override;

    void run() override;
    void enableProgress() override { reporter.enable(); }
    void disableProgress() override { reporter.disable(); }

    // StartFetch: 0 when the transfer can begin; 1 when the URL is finished
    // already (lastError and the state tell why).
    int beginExec() override;
    // The same for a URL whose local path (LocalPathForUrl of its folded
    // text) the session has worked out already.
    int beginExecAt(std::string localPath);
    // EndFetch: closes the file (deleting it unless the transfer was done)
    // and the request; state 3. Returns 0.
    int endExec() override;

    // Why the current URL failed (state 5, and after the session gave it
    // up): the HTTP status number ("404") or a FAILURE_* word of
    // fetch_failure.h. Empty while nothing failed.
    const std::string& failureReason() const { return failureReason_; }
    // False when another attempt cannot help: a final error status, a
    // Retry-After over RETRY_AFTER_LIMIT, the size limit.
    bool retryable() const { return retryable_; }

    ProgressReporter reporter;
    int32_t lastError = 0;
    uint64_t byteTotal = 0; // body bytes written for the current URL
    // The Content-Type of the current URL's response; empty when it has none.
    std::string contentType;
    // The current URL's page as this worker rewrote it; empty otherwise.
    RewrittenPage page;
    // The largest body kept whatever the options say; tests lower it.
    uint64_t fileCeiling = FETCH_FILE_CEILING;

private:
    using Clock = std::chrono::steady_clock;

    // One attempt: the retry wait, the request, the transfer loop; leaves
    // state 4 or 5 (or returns early when stopped).
    void transfer();
    // Opens the request on the worker's thread; false when it cannot be
    // opened or the answer is an error status (the task is failed then,
    // unless stopped).
    bool openRequest();
    // Parks until the time a Retry-After asked for; false when stopped
    // meanwhile.
    bool waitForRetryTime();
    // State 5 with `reason`; the next attempt starts on a fresh request.
    void fail(std::string_view reason, bool retryable = true);
    void failOnStatus(int status);
    // The byte limit of a body under `options`.
    uint64_t byteLimit(const DownloadOptions& options) const;
    // Fails the URL for good over the size limit; the partial file goes.
    void refuseOverLimit();
    // A body starts (a fetch or a retry): nothing held, and the page is held
    // in memory when the job rewrites it (holdsPage).
    void startBody();
    // Keeps `count` bytes of the body: in memory while a page is held (up to
    // PAGE_BODY_IN_MEMORY_BYTES), else in the partial file; false when the
    // file cannot take them.
    bool store(const char* bytes, std::size_t count);
    bool writeToFile(std::string_view bytes);
    // Writes the held page into the partial file: rewritten, when the job
    // rewrites it now, else as downloaded. False when it cannot be written.
    bool writeHeldPage();
    // Closes the partial file and gives it its final name; false when that
    // cannot be done (the file stays partial).
    bool keepFile();
    void closeFile();
    void discardFile();
    // What a network call of this task asks between polls: stop now?
    AbortCheck abortCheck();
    bool stopRequested() const { return getState() == STATE_STOPPED; }
    bool sessionStopped() const;

    std::unique_ptr<HttpSession> sessionHandle_;
    std::unique_ptr<HttpRequest> urlHandle_;
    std::FILE* localFile_ = nullptr;
    std::string partialPath_; // the partial file this fetch created; empty when none
    // A page the job rewrites is held here while it downloads, and written
    // to its partial file once, rewritten: the page is not written, read
    // back and replaced.
    std::string body_;
    bool holdsBody_ = false;
    bool needsOpen_ = false; // the next attempt opens the request
    bool reopened_ = false;  // the next open is a retry: the file starts again
    std::string failureReason_;
    bool retryable_ = true;
    Clock::time_point retryNotBefore_{}; // no attempt before this time
};

} // namespace lumetta

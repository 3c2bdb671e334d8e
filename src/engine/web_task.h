// TWebTask: one worker of a crawl session.
//
// A worker has a thread of its own and the state of the one URL it works on.
// The session (on its own thread) assigns a URL line, calls beginExec
// (StartFetch: decide the local file, create it, open the URL) while the
// worker is parked, sets state 1 and wakes it; the worker's thread runs the
// transfer loop, which streams the body into the file in 1024-byte chunks
// and ends in state 4 (done) or 5 (failed); the session takes it back and
// calls endExec (EndFetch: close everything, state 3).
//
// The request is opened by the worker's thread when the transfer starts, so
// the session thread never waits on a server; a URL that cannot be opened
// fails like a broken transfer (lastError 138) and is retried.
//
// A file is kept only when its transfer ended as done: whenever a transfer is
// given up, stopped, cancelled or refused by the size limit, endExec deletes
// the partial file, so a later run never takes it for a complete download.
// A retry after a failure restarts the transfer on a fresh request and
// truncates the file.
//
// Threads: the worker's thread touches only its own transfer state (file,
// request, byte count) and writes states 4 and 5; the session calls
// beginExec and endExec only while the worker is parked (states 2, 3, 4, 5)
// and reads byteTotal, the URL record and lastError after it has seen state
// 4 or 5 (published by the release store of the state).
#pragma once

#include "engine/progress_reporter.h"
#include "engine/url_task.h"
#include "http/http_client.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace lumetta {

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
    // EndFetch: closes the file (deleting it unless the transfer was done)
    // and the request; state 3. Returns 0.
    int endExec() override;

    ProgressReporter reporter;
    int32_t lastError = 0;
    uint64_t byteTotal = 0; // body bytes written for the current URL

private:
    int startFetch();
    // One run of the transfer loop; leaves state 4 or 5 (or 0 when stopped).
    void transfer();
    // Opens the request on the worker's thread; false when it cannot be
    // opened.
    bool openRequest();
    // Opens the request again and truncates the file for a retry; false
    // when that fails.
    bool restartTransfer();
    void closeFile();
    void discardFile();
    // What a network call of this task asks between polls: stop now?
    AbortCheck abortCheck();
    bool stopRequested() const { return getState() == STATE_STOPPED; }

    std::unique_ptr<HttpSession> sessionHandle_;
    std::unique_ptr<HttpRequest> urlHandle_;
    std::FILE* localFile_ = nullptr;
    std::string filePath_;      // the file this fetch created; empty when none
    bool complete_ = false;     // the transfer ended as done
    bool needsRestart_ = false; // the last transfer failed part-way
    bool needsOpen_ = false;    // the request is opened when the transfer starts
    bool refused_ = false;      // the response was over the size limit
};

} // namespace lumetta

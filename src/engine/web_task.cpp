#include "engine/web_task.h"

#include "engine/partial_download.h"
#include "engine/web_session.h"
#include "html/folder_paths.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "http/fetch_failure.h"
#include "http/fetcher.h"
#include "job/options_store.h"
#include "platform/path_entry.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace lumetta {
namespace {

// Content-Length as text: an optional sign and the leading decimal digits;
// 0 (unknown) when absent, unreadable or negative.
uint64_t parseContentLength(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (UINT64_MAX - 9) / 10) {
            return UINT64_MAX;
        }
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return negative ? 0 : value;
}

// Creates the partial file anew for binary writing: whatever an earlier,
// interrupted fetch left under its name goes first, and the new file is never
// opened through a link.
std::FILE* createPartialFile(const std::string& path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        ::unlink(path.c_str());
        fd = ::open(path.c_str(), flags, 0666);
    }
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

} // namespace

TWebTask::~TWebTask() {
    stopThread();
    endExec();
}

void TWebTask::run() {
    while (true) {
        int32_t state = getState();
        if (state == STATE_STOPPED) {
            return;
        }
        if (state != STATE_RUNNING) {
            // Idle, paused, or waiting to be taken back.
            park();
            continue;
        }
        transfer();
        if (owner != nullptr) {
            owner->wake();
        }
        if (getState() != STATE_STOPPED) {
            park();
        }
    }
}

int TWebTask::beginExec() {
    return beginExecAt(owner != nullptr ? LocalPathForUrl(owner->namingContext, FoldQuery(url.text))
                                        : std::string());
}

int TWebTask::beginExecAt(std::string localPath) {
    lastError = 0;
    if (url.text.empty()) {
        return 1;
    }
    // Nothing of an earlier URL may carry over.
    urlHandle_.reset();
    sessionHandle_.reset();
    needsOpen_ = false;
    reopened_ = false;
    failureReason_.clear();
    retryable_ = true;
    retryNotBefore_ = {};
    page = {};
    url.localPath = std::move(localPath);
    const std::string& path = url.localPath;
    // A file under its final name is complete; one that another worker is
    // still fetching (the same URL queued twice) is not fetched twice.
    // The session answers from what its job knows of the mirror.
    const bool exists = owner != nullptr ? owner->pathExists(path) : PathEntryExists(path);
    if (!path.empty() && (exists || (owner != nullptr && owner->inFlight(path)))) {
        lastError = FETCH_ERR_EXISTS;
        setState(STATE_IDLE);
        return 1;
    }
    // The session makes each folder once per job.
    if (path.empty() || !(owner != nullptr ? owner->folderReady(FolderOfPath(path))
                                           : EnsureFolder(FolderOfPath(path)) != 0)) {
        fail(FAILURE_FILE);
        return 1;
    }
    closeFile();
    const std::string partial = PartialDownloadPath(path);
    localFile_ = createPartialFile(partial);
    if (localFile_ == nullptr) {
        lastError = FETCH_ERR_FILE;
        fail(FAILURE_FILE);
        return 1;
    }
    partialPath_ = partial;
    startBody();

    int error = 0;
    sessionHandle_ = OpenWebSession(error);
    if (!sessionHandle_) {
        lastError = FETCH_ERR_SESSION;
        failureReason_ = FAILURE_SESSION;
        discardFile();
        return 1;
    }
    // The request itself is opened by the worker when its transfer starts:
    // waiting for a server's answer here would hold up the session thread,
    // and with it every other worker.
    urlHandle_.reset();
    needsOpen_ = true;
    reporter.setTask(this);
    reporter.reserveSlot();
    reporter.reportStatus(FileNameOfPath(path), url.text, 0);
    byteTotal = 0;
    return 0;
}

AbortCheck TWebTask::abortCheck() {
    // The request lives across the open (on the session thread) and the
    // reads (on this worker's thread): a stop of either ends a blocked call.
    TWebSession* session = owner;
    return [this, session] {
        return stopRequested() || (session != nullptr && session->getState() == STATE_STOPPED);
    };
}

bool TWebTask::sessionStopped() const {
    return owner != nullptr && owner->getState() == STATE_STOPPED;
}

void TWebTask::fail(std::string_view reason, bool retryable) {
    failureReason_ = reason;
    retryable_ = retryable;
    if (sessionHandle_ && !partialPath_.empty()) {
        needsOpen_ = true;
        reopened_ = true;
    }
    setStateUnlessStopped(STATE_FAILED);
}

void TWebTask::failOnStatus(int status) {
    bool retryable = IsRetryableStatus(status);
    Clock::time_point notBefore{};
    std::string value;
    if (retryable && urlHandle_->queryHeader("Retry-After", value)) {
        if (const auto delay = RetryAfterDelay(value, std::time(nullptr))) {
            if (*delay > RETRY_AFTER_LIMIT) {
                retryable = false;
            } else {
                notBefore = Clock::now() + *delay;
            }
        }
    }
    // The body is never read: closing the request drops it with its
    // connection.
    urlHandle_.reset();
    retryNotBefore_ = notBefore;
    fail(std::to_string(status), retryable);
}

bool TWebTask::waitForRetryTime() {
    // Short slices, so that a stop of the session, which does not wake its
    // workers, is seen soon as well.
    constexpr std::chrono::milliseconds SLICE{100};
    while (true) {
        if (stopRequested() || sessionStopped()) {
            return false;
        }
        if (getState() == STATE_PAUSED) {
            park();
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= retryNotBefore_) {
            return true;
        }
        parkFor(std::min<std::chrono::milliseconds>(
            SLICE, std::chrono::ceil<std::chrono::milliseconds>(retryNotBefore_ - now)));
    }
}

bool TWebTask::openRequest() {
    int error = 0;
    urlHandle_ = OpenWebUrl(*sessionHandle_, url.text, abortCheck(), error);
    if (!urlHandle_) {
        if (!stopRequested()) {
            lastError = FETCH_ERR_URL;
            fail(processHttpClient().failureReason(error));
        }
        return false;
    }
    const int status = urlHandle_->status();
    if (IsErrorStatus(status)) {
        failOnStatus(status);
        return false;
    }
    contentType.clear();
    urlHandle_->queryHeader("Content-Type", contentType);
    std::string language;
    if (urlHandle_->queryHeader("Content-Language", language) && !language.empty()) {
        SetLastContentLanguage(language.substr(0, 199));
    }
    return true;
}

void TWebTask::transfer() {
    if (reopened_) {
        // Another attempt: the row starts again.
        reporter.reportRestart();
    }
    if (retryNotBefore_ != Clock::time_point{} && !waitForRetryTime()) {
        return;
    }
    retryNotBefore_ = {};
    if (needsOpen_ && sessionHandle_) {
        urlHandle_.reset();
        if (!openRequest()) {
            return;
        }
        needsOpen_ = false;
        if (reopened_) {
            // A retry: whatever the failed attempt wrote goes.
            closeFile();
            localFile_ = createPartialFile(partialPath_);
            byteTotal = 0;
            startBody();
            // Nor is anything made of the page it got kept.
            page = {};
            if (localFile_ == nullptr) {
                fail(FAILURE_FILE);
                return;
            }
        }
    }
    if (!urlHandle_ || localFile_ == nullptr) {
        // Nothing to transfer: the file or the request could not be made
        // when the fetch started; the reason is noted already.
        setStateUnlessStopped(STATE_FAILED);
        return;
    }
    const uint64_t limit = byteLimit(currentDownloadOptions());
    uint64_t length = 0;
    std::string lengthText;
    if (urlHandle_->queryHeader("Content-Length", lengthText)) {
        length = parseContentLength(lengthText);
    }
    if (length > limit) {
        // Announced over the size limit: never read.
        refuseOverLimit();
        return;
    }
    char buffer[FETCH_CHUNK_SIZE];
    uint64_t written = 0;
    while (true) {
        while (getState() == STATE_PAUSED) {
            park();
        }
        if (stopRequested()) {
            return;
        }
        int64_t count = urlHandle_->read(buffer, sizeof buffer);
        if (count < 0) {
            if (!stopRequested()) {
                fail(processHttpClient().failureReason(urlHandle_->readError()));
            }
            return;
        }
        if (count > 0 && !store(buffer, static_cast<std::size_t>(count))) {
            fail(FAILURE_FILE);
            return;
        }
        written += static_cast<uint64_t>(count);
        if (written > limit) {
            // A body longer than announced, or never announced, ends as soon
            // as it passes the limit.
            refuseOverLimit();
            return;
        }
        if (length > 0) {
            reporter.reportPercent(written > length ? 0
                                                    : static_cast<int32_t>(written * 100 / length));
        }
        if (count == 0) {
            const bool held = holdsBody_;
            if ((held && !writeHeldPage()) || !keepFile()) {
                fail(FAILURE_FILE);
                return;
            }
            if (!held && owner != nullptr && !stopRequested()) {
                owner->rewriteOnWorker(*this);
            }
            setStateUnlessStopped(STATE_DOWNLOADED);
            return;
        }
        byteTotal += static_cast<uint64_t>(count);
    }
}

uint64_t TWebTask::byteLimit(const DownloadOptions& options) const {
    uint64_t limit = fileCeiling;
    if (options.ENABLE_LIMIT == 1) {
        const int64_t own = fileByteLimit(options);
        if (own >= 0 && static_cast<uint64_t>(own) < limit) {
            limit = static_cast<uint64_t>(own);
        }
    }
    return limit;
}

void TWebTask::refuseOverLimit() {
    // The rest of the body is never read, and the file goes at once.
    urlHandle_.reset();
    discardFile();
    fail(FAILURE_SIZE_LIMIT, false);
}

void TWebTask::startBody() {
    body_.clear();
    holdsBody_ = owner != nullptr && owner->holdsPage(*this);
}

bool TWebTask::store(const char* bytes, std::size_t count) {
    if (holdsBody_) {
        if (body_.size() + count <= PAGE_BODY_IN_MEMORY_BYTES) {
            body_.append(bytes, count);
            return true;
        }
        // Too large to hold: what is held goes to the file, and the rest
        // follows it there.
        holdsBody_ = false;
        const bool moved = writeToFile(body_);
        body_ = std::string();
        if (!moved) {
            return false;
        }
    }
    return writeToFile(std::string_view(bytes, count));
}

bool TWebTask::writeToFile(std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), localFile_) == bytes.size();
}

bool TWebTask::writeHeldPage() {
    holdsBody_ = false;
    bool tried = false;
    bool written = false;
    if (owner != nullptr && !stopRequested()) {
        owner->rewriteOnWorker(*this, &body_, [this, &tried, &written](std::string_view page) {
            tried = true;
            written = writeToFile(page);
            if (written) {
                owner->renderTextOnWorker(*this, page);
            }
            return written;
        });
    }
    if (!written) {
        // Not rewritten, or its writing failed: the page as downloaded.
        if (tried && (std::fflush(localFile_) != 0 || ::ftruncate(::fileno(localFile_), 0) != 0)) {
            return false;
        }
        std::rewind(localFile_);
        written = writeToFile(body_);
        if (written && page.rewritten && owner != nullptr) {
            // Rewritten, yet left as it came (the rewrite gave up on it).
            owner->renderTextOnWorker(*this, body_);
        }
    }
    body_ = std::string();
    return written;
}

bool TWebTask::keepFile() {
    std::FILE* file = std::exchange(localFile_, nullptr);
    const bool written = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || ::rename(partialPath_.c_str(), url.localPath.c_str()) != 0) {
        return false;
    }
    partialPath_.clear();
    return true;
}

void TWebTask::closeFile() {
    if (localFile_ != nullptr) {
        std::fclose(localFile_);
        localFile_ = nullptr;
    }
}

void TWebTask::discardFile() {
    closeFile();
    body_ = std::string();
    holdsBody_ = false;
    if (!partialPath_.empty()) {
        ::unlink(partialPath_.c_str());
        partialPath_.clear();
    }
}

int TWebTask::endExec() {
    needsOpen_ = false;
    reopened_ = false;
    retryNotBefore_ = {};
    // A file kept under its final name has no partial file any more.
    discardFile();
    sessionHandle_.reset();
    urlHandle_.reset();
    setState(STATE_IDLE);
    return 0;
}

} // namespace lumetta

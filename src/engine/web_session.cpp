#include "engine/web_session.h"

#include "engine/page_rewriting.h"
#include "engine/progress_grid.h"
#include "engine/scope_rules.h"
#include "html/default_page_names.h"
#include "html/folder_paths.h"
#include "html/page_file.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "http/fetcher.h"
#include "job/options_store.h"
#include "platform/path_entry.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lumetta {

TWebSession::TWebSession(SessionHost* host) : host_(host) {
    owner = this;
}

TWebSession::~TWebSession() {
    stopThread();
    for (auto& worker : workers) {
        worker->stopThread();
    }
}

const DownloadOptions& TWebSession::options() const {
    return downloadOptions != nullptr ? *downloadOptions : currentDownloadOptions();
}

void TWebSession::resumeIfPaused(int32_t) {
    if (getState() == STATE_PAUSED) {
        resume();
    }
}

void TWebSession::enableProgress() {
    for (auto& worker : workers) {
        worker->enableProgress();
    }
}

void TWebSession::disableProgress() {
    for (auto& worker : workers) {
        worker->disableProgress();
    }
}

int TWebSession::beginExec() {
    downloadOptions = OptionsStore::instance().downloadOptions();
    systemOptions = OptionsStore::instance().systemOptions();
    if (downloadOptions != nullptr) {
        ApplyProxySettings(*downloadOptions);
    }
    if (systemOptions != nullptr) {
        ApplyConnectSettings(systemOptions, [this](std::string_view message) {
            if (host_ != nullptr) {
                host_->showMessage(message, MessageIcon::Exclamation);
            }
        });
    }
    ReplaceDefaultPageNames();
    ClearLastContentLanguage();
    knownPaths_.clear();
    textOnWorkers_ =
        pageTextRenderer_ && pageTextWriter_ &&
        wantsTextOutput(systemOptions != nullptr ? *systemOptions : currentSystemOptions());
    maxTotalBytes = 0;
    if (options().ENABLE_LIMIT == 1) {
        maxTotalBytes = static_cast<uint64_t>(totalByteLimit(options()));
    }
    return 0;
}

int TWebSession::endExec() {
    deleteWorkers();
    if (host_ != nullptr && host_->progressGrid() != nullptr) {
        host_->progressGrid()->clearRows();
    }
    return 0;
}

void TWebSession::addRootUrl(std::string_view url) {
    if (!pageQueue.isOpen()) {
        pageQueue.create();
    }
    if (!resourceQueue.isOpen()) {
        resourceQueue.create();
    }
    if (url.empty()) {
        return;
    }
    URL_RECORD record = parseUrlLine(url);
    std::string line = std::string(url) + "\n";
    if (record.kind == URL_KIND_RESOURCE) {
        resourceQueue.append(line);
        return;
    }
    pageQueue.append(line);
    rootUrl = record;
}

void TWebSession::setJobPath(std::string_view path) {
    namingContext.sourceFolder = FolderOfPath(path);
    jobPath = path;
    jobFileName = FileNameOfPath(path);
}

void TWebSession::addCollectedUrls(const std::vector<std::string>& urls) {
    if (!pageQueue.isOpen()) {
        return;
    }
    for (const std::string& url : urls) {
        pageQueue.append(url + "\n");
    }
}

void TWebSession::addWrittenPages(std::vector<WrittenPageLinks> pages) {
    writtenPages_.insert(writtenPages_.end(), std::make_move_iterator(pages.begin()),
                         std::make_move_iterator(pages.end()));
}

LinkQueues TWebSession::linkQueues() {
    return LinkQueues{options(),
                      rootUrl.text,
                      namingContext,
                      pageQueue,
                      resourceQueue,
                      [this] { return getState() == STATE_STOPPED; },
                      [this](const std::string& path) { return followsExisting(path); },
                      [this](const std::string& path) { return pathExists(path); }};
}

void TWebSession::queueFoundLinks(std::vector<std::string>& list, int32_t mode, int32_t kinds) {
    LinkQueues queues = linkQueues();
    lumetta::queueFoundLinks(list, mode, kinds, queues);
}

void TWebSession::queueLinksOfPage(const URL_RECORD& page, int32_t mode, int32_t kinds) {
    LinkQueues queues = linkQueues();
    std::function<void(std::vector<std::string>&)> audit;
    if (host_ != nullptr) {
        audit = [this](std::vector<std::string>& links) { host_->auditPages(links); };
    }
    lumetta::queueLinksOfPage(page, mode, kinds, foundPageLinks, foundResourceLinks, queues, audit);
}

int TWebSession::start(std::string_view root, std::string_view path, int32_t threadCount) {
    addRootUrl(root);
    setJobPath(path);
    openProjectRecords();
    recordWrittenPages();
    if (!restart_) {
        resumeJob();
    }
    createWorkers(threadCount);
    started = 1;
    // From here on the session thread owns the workers' threads: row stops
    // go to it, even before it has begun to run.
    {
        std::lock_guard guard(rowStopLock_);
        loopServesRowStops_ = true;
    }
    // The thread starts parked; the caller's resumeAll lets it run.
    if (createThread(this, STATE_PAUSED) == 0) {
        endRowStops();
    }
    if (host_ != nullptr && host_->progressGrid() != nullptr) {
        host_->progressGrid()->setRows(static_cast<int32_t>(workers.size()));
    }
    currentTask = nullptr;
    return 1;
}

void TWebSession::pauseAll() {
    pause();
    // Only transfers are paused, as a row's Pause does: resumeAll resumes
    // every paused worker, and an idle (or finished, or failed) worker
    // resumed would run a transfer it has no URL for and fail its last URL
    // over again.
    for (auto& worker : workers) {
        if (worker->getState() == STATE_RUNNING) {
            worker->pause();
        }
    }
}

void TWebSession::resumeAll() {
    resume();
    for (auto& worker : workers) {
        if (worker->getState() == STATE_PAUSED) {
            worker->resume();
        }
    }
}

void TWebSession::hardPauseAll() {
    setState(STATE_PAUSED);
    for (auto& worker : workers) {
        worker->setState(STATE_PAUSED);
    }
    // One deadline for all: a worker blocked on the network does not park
    // until its read returns, and the others must not wait in turn for it.
    const auto deadline = std::chrono::steady_clock::now() + STOP_WAIT;
    auto left = [&deadline] {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return rest.count() > 0 ? rest : std::chrono::milliseconds(0);
    };
    waitUntilParked(left());
    for (auto& worker : workers) {
        worker->waitUntilParked(left());
    }
}

void TWebSession::stopAll() {
    if (getState() == STATE_STOPPED) {
        return;
    }
    setState(STATE_STOPPED);
    for (auto& worker : workers) {
        worker->setState(STATE_STOPPED);
        worker->wake();
    }
    stopThread();
}

int TWebSession::createWorkers(int32_t count) {
    if (count < 1) {
        return 0;
    }
    ProgressGrid* grid = host_ != nullptr ? host_->progressGrid() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<TWebTask>();
        worker->reporter.setGrid(grid);
        worker->createThread(this);
        workers.push_back(std::move(worker));
    }
    return 1;
}

void TWebSession::deleteWorkers() {
    for (auto& worker : workers) {
        worker->stopThread();
        // A page whose worker finished and rewrote it as the pause came was
        // never taken back: its local links are known to no one, and the
        // link repair would leave those to files that never come. It is
        // taken back like any download (its thread has ended).
        if (worker->page.rewritten) {
            takingBackAtStop_ = true;
            processDownload(*worker);
            takingBackAtStop_ = false;
        } else {
            worker->endExec();
        }
        worker->reporter.resetReporter();
    }
    for (auto& worker : workers) {
        worker->reporter.resetReporter();
    }
    if (currentTask != nullptr) {
        currentTask = nullptr;
    }
    workers.clear();
}

void TWebSession::requestRowStop(TWebTask& worker) {
    {
        std::lock_guard guard(rowStopLock_);
        if (loopServesRowStops_) {
            rowStops_.push_back(&worker);
            ++rowStopsAsked_;
            wake();
            return;
        }
    }
    restartWorkerNow(worker, false);
}

void TWebSession::restartWorker(TWebTask& worker) {
    if (sessionThread_.load() == std::this_thread::get_id()) {
        restartWorkerNow(worker, true);
        return;
    }
    std::unique_lock guard(rowStopLock_);
    if (!loopServesRowStops_) {
        guard.unlock();
        restartWorkerNow(worker, false);
        return;
    }
    rowStops_.push_back(&worker);
    const uint64_t ticket = ++rowStopsAsked_;
    wake();
    rowStopDone_.wait(guard, [&] { return rowStopsServed_ >= ticket; });
}

void TWebSession::restartWorkerNow(TWebTask& worker, bool onSessionThread) {
    // Working on a URL: dispatched and not taken back yet, so holding its
    // row (an idle worker may be paused too, or keep the path of a URL
    // processed long ago).
    const int32_t before = worker.getState();
    const bool busy =
        (before == STATE_RUNNING || before == STATE_PAUSED || before == STATE_FAILED) &&
        worker.reporter.holdsSlot();
    // A transfer that ends just as the stop comes may store its final state
    // (done or failed) over the stop and park instead of ending: the stop is
    // repeated until the thread has taken it.
    while (true) {
        worker.setState(STATE_STOPPED);
        worker.wake();
        if (worker.waitUntilParked(STOP_POLL) && worker.getState() == STATE_STOPPED) {
            break;
        }
    }
    worker.stopThread();
    // endExec deletes what a transfer cut short left and keeps a file whose
    // transfer was done; the fetch never starts over an existing file. So a
    // file there now came whole from a transfer that finished as the stop
    // came: it is taken back like any download, not left unprocessed.
    worker.endExec();
    if (busy && onSessionThread && !worker.url.localPath.empty() &&
        PathEntryExists(worker.url.localPath)) {
        processDownload(worker);
    } else {
        worker.reporter.resetReporter();
    }
    worker.createThread(this);
}

void TWebSession::serveRowStops() {
    std::vector<TWebTask*> asked;
    {
        std::lock_guard guard(rowStopLock_);
        asked.swap(rowStops_);
    }
    if (asked.empty()) {
        return;
    }
    for (TWebTask* worker : asked) {
        // Only a worker of this session; a download that has ended as done
        // meanwhile is taken back rather than thrown away.
        const bool ours = std::any_of(workers.begin(), workers.end(),
                                      [worker](const auto& own) { return own.get() == worker; });
        if (ours && worker->getState() != STATE_DOWNLOADED) {
            restartWorkerNow(*worker, true);
        }
    }
    std::lock_guard guard(rowStopLock_);
    rowStopsServed_ += asked.size();
    rowStopDone_.notify_all();
}

void TWebSession::endRowStops() {
    std::lock_guard guard(rowStopLock_);
    loopServesRowStops_ = false;
    rowStopsServed_ += rowStops_.size();
    rowStops_.clear();
    rowStopDone_.notify_all();
}

void TWebSession::countQueuedUrls() {
    queuedUrls = static_cast<uint32_t>((pageQueue.written() - pageQueue.taken()) +
                                       (resourceQueue.written() - resourceQueue.taken()));
}

bool TWebSession::allIdle() const {
    for (const auto& worker : workers) {
        if (worker->getState() != STATE_IDLE) {
            return false;
        }
    }
    return true;
}

int32_t TWebSession::kindsToFollow(int32_t mode, uint8_t depth) const {
    if (mode == DOWN_MODE_ALL_LINKS && depth >= options().DOWN_LAY) {
        return FOLLOW_RESOURCES_ONLY;
    }
    return FOLLOW_PAGES_AND_RESOURCES;
}

void TWebSession::processDownload(TWebTask& worker) {
    RewrittenPage page = std::exchange(worker.page, {});
    worker.endExec();
    if (!worker.url.localPath.empty()) {
        knownPaths_.created(worker.url.localPath);
    }
    ++downloadedFiles;
    downloadedBytes += worker.byteTotal;
    const DownloadOptions& opts = options();
    if (opts.ENABLE_LIMIT == 1) {
        lastTaskBytes = worker.byteTotal;
        totalBytes += worker.byteTotal;
    }
    if (page.rewritten) {
        ++parsedPageCount;
        finishPage(worker, std::move(page));
    } else if (processesPage(worker)) {
        // Not rewritten by its worker (the page hook did not run): here.
        ++parsedPageCount;
        processPage(worker, worker.contentType);
    }
    // The row is freed whatever happened to the page, so rows never leak.
    worker.reporter.resetReporter();
}

bool TWebSession::rewritesPagesOf(const TWebTask& worker) const {
    const int32_t mode = options().DOWN_MODE;
    return mode >= DOWN_MODE_ALL_LINKS && mode <= DOWN_MODE_URL_PHRASE && worker.url.typeCode > 5;
}

bool TWebSession::processesPage(const TWebTask& worker) const {
    return rewritesPagesOf(worker) && IsPageFile(worker.url.localPath);
}

bool TWebSession::holdsPage(const TWebTask& worker) const {
    return rewritesPagesOf(worker) && HasPageExtension(worker.url.localPath);
}

void TWebSession::rewriteOnWorker(TWebTask& worker, const std::string* downloaded,
                                  const std::function<bool(std::string_view)>& write) {
    // A page held in memory is not in its file yet: what it holds decides.
    const bool page = downloaded == nullptr ? processesPage(worker)
                                            : rewritesPagesOf(worker) &&
                                                  IsPageContent(worker.url.localPath, *downloaded);
    if (!page) {
        return;
    }
    // What the job knows of the mirror is all a worker may ask: the other
    // workers' states belong to the session thread.
    rewriteInto(
        worker, worker.contentType, worker.page,
        [this](const std::string& path) { return knownPaths_.exists(path); }, downloaded, write);
}

void TWebSession::rewriteInto(TWebTask& worker, const std::string& contentType, RewrittenPage& page,
                              const std::function<bool(const std::string&)>& inMirror,
                              const std::string* downloaded,
                              const std::function<bool(std::string_view)>& write) {
    const DownloadOptions& opts = options();
    const int32_t mode = opts.DOWN_MODE;
    const int32_t kinds = kindsToFollow(mode, worker.url.depth);
    const std::string fileName = worker.reporter.fileName();
    worker.reporter.reportStatus(fileName, "Parsing...", 0);
    PageRewriteContext rewrite{
        opts, [&worker](int32_t percent) { worker.reporter.reportPercent(percent); },
        [this](std::string_view message) {
            if (host_ != nullptr) {
                host_->showMessage(message, MessageIcon::Exclamation);
            }
        },
        [&](const URL_RECORD& target) {
            // The scope rules follow it, or its file is in the mirror
            // already (fetched earlier in this job or in an earlier run):
            // the local copy is what the page should show.
            if (followsLink(target, mode, kinds, opts, rootUrl.text)) {
                // A URL given up in this job never comes (it is not asked
                // for again, and nothing else takes its file's name): the
                // link stays absolute, as the link repair would leave it.
                if (givenUp(target.text)) {
                    page.givenUpLinks.push_back(target.text);
                    return false;
                }
                return true;
            }
            return inMirror(LocalPathForUrl(namingContext, FoldQuery(target.text)));
        },
        [&page](std::string_view url) { page.localLinks.emplace_back(url); }};
    rewrite.contentType = contentType;
    rewrite.downloaded = downloaded;
    rewrite.write = write;
    RewritePage(rewrite, worker.url, page.pageLinks, page.resourceLinks);
    worker.reporter.reportStatus(fileName, "Complete", 100);
    page.rewritten = true;
}

void TWebSession::renderTextOnWorker(TWebTask& worker, std::string_view bytes) {
    if (!textOnWorkers_) {
        return;
    }
    worker.page.text = pageTextRenderer_(*this, worker.url, bytes);
    worker.page.textRendered = true;
}

void TWebSession::processPage(TWebTask& worker, const std::string& contentType) {
    RewrittenPage page;
    rewriteInto(worker, contentType, page,
                [this](const std::string& path) { return pathExists(path); });
    finishPage(worker, std::move(page));
}

void TWebSession::finishPage(TWebTask& worker, RewrittenPage page) {
    ++processedPages;
    const DownloadOptions& opts = options();
    const int32_t mode = opts.DOWN_MODE;
    const int32_t kinds = kindsToFollow(mode, worker.url.depth);
    followed_.insert(std::hash<std::string>{}(worker.url.localPath));
    linkRepair_.beginPage(worker.url.localPath);
    for (const std::string& url : page.localLinks) {
        linkRepair_.localLink(
            namingContext, url, [this](const std::string& path) { return inFlight(path); },
            [this](const std::string& path) { return pathExists(path); });
    }
    for (const std::string& url : page.givenUpLinks) {
        linkRepair_.absoluteLink(namingContext, url);
    }
    linkRepair_.endPage();
    // Resource links of earlier pages may still wait here (they are queued
    // with the next page that has page links): a resource already waiting
    // is not added again, and the record keeps this page's own.
    const std::size_t earlierResources = foundResourceLinks.size();
    if (!page.resourceLinks.empty()) {
        std::unordered_set<std::string> waiting(foundResourceLinks.begin(),
                                                foundResourceLinks.end());
        for (std::string& link : page.resourceLinks) {
            if (waiting.insert(link).second) {
                foundResourceLinks.push_back(std::move(link));
            }
        }
    }
    foundPageLinks.insert(foundPageLinks.end(), std::make_move_iterator(page.pageLinks.begin()),
                          std::make_move_iterator(page.pageLinks.end()));
    const std::vector<std::string> ownResources(
        foundResourceLinks.begin() +
            static_cast<std::ptrdiff_t>(std::min(earlierResources, foundResourceLinks.size())),
        foundResourceLinks.end());
    std::vector<std::string> pageLinks = foundPageLinks;
    std::function<void(std::vector<std::string>&)> audit;
    // A page taken back as the workers go (a cancel, the end of the job) is
    // not put to the user: the job is ending.
    if (host_ != nullptr && !takingBackAtStop_) {
        audit = [this, &pageLinks](std::vector<std::string>& links) {
            host_->auditPages(links);
            // What the user dropped stays dropped in later runs too.
            pageLinks = links;
        };
    }
    LinkQueues queues{opts,
                      rootUrl.text,
                      namingContext,
                      pageQueue,
                      resourceQueue,
                      [this] { return getState() == STATE_STOPPED; },
                      [this](const std::string& path) { return followsExisting(path); },
                      [this](const std::string& path) { return pathExists(path); }};
    lumetta::queueLinksOfPage(worker.url, mode, kinds, foundPageLinks, foundResourceLinks, queues,
                              audit);
    const std::string name = nameInSource(worker.url.localPath);
    if (!name.empty()) {
        journal_.record(name, pageLinks, ownResources);
    }
    const SystemOptions& system =
        systemOptions != nullptr ? *systemOptions : currentSystemOptions();
    if (wantsTextOutput(system) && pageTextWriter_) {
        if (!page.textRendered) {
            pageTextWriter_(*this, worker.url);
        } else if (page.text) {
            page.text();
        }
    }
}

std::string TWebSession::nameInSource(const std::string& path) const {
    std::string folder = namingContext.sourceFolder;
    if (folder.empty()) {
        return {};
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return path.starts_with(folder) ? path.substr(folder.size()) : std::string();
}

bool TWebSession::followsExisting(const std::string& path) const {
    if (!journal_.isOpen() || followed_.count(std::hash<std::string>{}(path)) != 0) {
        return false;
    }
    const std::string name = nameInSource(path);
    return !name.empty() && (journal_.has(name) || journal_.hadRecords());
}

void TWebSession::followExistingPage(TWebTask& worker) {
    const std::string& path = worker.url.localPath;
    if (!journal_.isOpen() || !pathExists(path)) {
        return;
    }
    // Another worker still holds the same URL (a transfer, or a download
    // that waits to be taken back): that one processes the page.
    for (const auto& other : workers) {
        if (other.get() != &worker && other->getState() != STATE_IDLE &&
            other->url.localPath == path) {
            return;
        }
    }
    if (!followed_.insert(std::hash<std::string>{}(path)).second) {
        return;
    }
    const std::string name = nameInSource(path);
    if (name.empty()) {
        return;
    }
    const int32_t mode = options().DOWN_MODE;
    if (mode < DOWN_MODE_ALL_LINKS || mode > DOWN_MODE_URL_PHRASE) {
        return;
    }
    if (!journal_.has(name)) {
        // Downloaded by a run that ended before it could process it (the
        // journal knows the pages that were): processed now.
        if (journal_.hadRecords()) {
            processPage(worker, std::string());
            worker.reporter.resetReporter();
        }
        return;
    }
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    if (!journal_.linksOf(name, pageLinks, resourceLinks)) {
        return;
    }
    // The links lie one level below the page as this job reached it.
    const char depthByte =
        static_cast<char>(std::min<int>(worker.url.depth + 1, static_cast<int>(URL_MAX_DEPTH)));
    for (std::string& line : pageLinks) {
        const auto first = static_cast<unsigned char>(line.empty() ? 0 : line.front());
        if (first >= 1 && first < 0x20) {
            line.front() = depthByte;
        } else {
            line.insert(line.begin(), depthByte);
        }
    }
    const int32_t kinds = kindsToFollow(mode, worker.url.depth);
    queueFoundLinks(pageLinks, mode, kinds);
    queueFoundLinks(resourceLinks, mode, kinds);
}

bool TWebSession::pathExists(const std::string& path) const {
    if (knownPaths_.exists(path)) {
        return true;
    }
    // A download that has ended but waits to be taken back has its file in
    // place already.
    for (const auto& worker : workers) {
        if (worker->getState() == STATE_DOWNLOADED && worker->url.localPath == path) {
            return true;
        }
    }
    return false;
}

bool TWebSession::inFlight(const std::string& path) const {
    for (const auto& worker : workers) {
        const int32_t state = worker->getState();
        if ((state == STATE_RUNNING || state == STATE_PAUSED || state == STATE_FAILED) &&
            worker->url.localPath == path) {
            return true;
        }
    }
    return false;
}

LinkRepairResult TWebSession::repairLinks() {
    return linkRepair_.repair(namingContext);
}

void TWebSession::recordFailure(const TWebTask& worker) {
    ++failedCount;
    failedPaths_.insert(std::hash<std::string>{}(worker.url.localPath));
    {
        std::lock_guard guard(givenUpLock_);
        givenUpUrls_.insert(std::hash<std::string_view>{}(worker.url.text));
    }
    anyGivenUp_.store(true, std::memory_order_release);
    if (!failedUrls.isOpen()) {
        failedUrls.create();
    }
    failedUrls.append(EncodeRequestUrl(worker.url.text) + " " + worker.failureReason() + "\n");
}

bool TWebSession::givenUp(std::string_view url) const {
    if (!anyGivenUp_.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard guard(givenUpLock_);
    return givenUpUrls_.count(std::hash<std::string_view>{}(url)) != 0;
}

bool TWebSession::failedBefore(const std::string& localPath) const {
    return !failedPaths_.empty() && failedPaths_.count(std::hash<std::string>{}(localPath)) != 0;
}

void TWebSession::takeBack() {
    const int32_t retryLimit =
        systemOptions != nullptr ? systemOptions->CONNECT_TRY : currentSystemOptions().CONNECT_TRY;
    for (auto& owned : workers) {
        TWebTask& worker = *owned;
        currentTask = &worker;
        if (worker.getState() == STATE_FAILED) {
            ++worker.failureCount;
            if (!worker.retryable() || static_cast<int64_t>(worker.failureCount) > retryLimit) {
                // Given up: endExec deletes what the failed transfer left.
                recordFailure(worker);
                worker.setState(STATE_IDLE);
                worker.endExec();
                worker.reporter.resetReporter();
            } else {
                worker.resume();
            }
        }
        if (worker.getState() == STATE_DOWNLOADED) {
            processDownload(worker);
        }
    }
}

void TWebSession::dispatch() {
    for (auto& owned : workers) {
        TWebTask& worker = *owned;
        if (!worker.hasThread()) {
            continue;
        }
        // A URL that finishes at once (its file exists, its server cannot be
        // opened) leaves the worker idle: it takes the next line at once, so
        // no worker waits a round while URLs are queued.
        while (true) {
            const DownloadOptions& opts = options();
            if (opts.ENABLE_LIMIT == 1 &&
                dispatchedCount >= static_cast<uint32_t>(opts.MAX_FILE_NUM)) {
                return;
            }
            const int32_t sessionState = getState();
            if (sessionState == STATE_STOPPED || sessionState == STATE_PAUSED) {
                return;
            }
            // A failed worker keeps its URL until the take-back pass has
            // decided to retry it or to give it up.
            if (worker.getState() != STATE_IDLE) {
                break;
            }
            std::string line;
            bool taken = false;
            if (!resourceQueue.isExhausted()) {
                taken = resourceQueue.readNext(line);
            } else if (!pageQueue.isExhausted()) {
                taken = pageQueue.readNext(line);
            } else {
                return;
            }
            // A queue that cannot give its next entry back has failed: the
            // loop ends the job. An empty entry is no URL; the worker must
            // not start its previous one again.
            if (!taken) {
                return;
            }
            if (worker.assignUrl(line) == 0) {
                continue;
            }
            // A URL given up earlier in this job is not asked for again when
            // another page links to it.
            // The local path is worked out once, for both questions.
            std::string localPath = LocalPathForUrl(namingContext, FoldQuery(worker.url.text));
            if (failedBefore(localPath)) {
                continue;
            }
            lastStartResult = worker.beginExecAt(std::move(localPath));
            ++dispatchedCount;
            if (lastStartResult == 0) {
                worker.resume();
                break;
            }
            if (worker.lastError == FETCH_ERR_EXISTS) {
                if (IsPageFile(worker.url.localPath)) {
                    ++parsedPageCount;
                    followExistingPage(worker);
                }
                worker.url.localPath.clear();
                worker.lastError = 0;
            } else if (worker.getState() == STATE_IDLE && !worker.failureReason().empty()) {
                // Dropped at once (no HTTP session): a failed URL all the same.
                recordFailure(worker);
            }
            if (worker.getState() != STATE_IDLE) {
                break;
            }
        }
    }
}

void TWebSession::endOfJob() {
    setState(STATE_STOPPED);
    const bool nothingUsable = (parsedPageCount == 0 && dispatchedCount == 0) ||
                               (currentSystemOptions().APP_WORK_MODE == 1 && parsedPageCount == 0);
    if (nothingUsable) {
        // No finishing actions follow, but the mirror keeps no folder of a
        // failed download and no link to a file that never came.
        repairLinks();
    }
    if (parsedPageCount == 0 && dispatchedCount == 0) {
        if (host_ != nullptr) {
            host_->showMessage(NOTHING_DOWNLOADED, MessageIcon::Error);
            host_->removeFromTree(*this);
        }
        return;
    }
    if (currentSystemOptions().APP_WORK_MODE == 1 && parsedPageCount == 0) {
        if (host_ != nullptr) {
            host_->showMessage(NO_PAGE_DOWNLOADED, MessageIcon::Error);
            host_->removeFromTree(*this);
        }
        return;
    }
    finish(1);
}

void TWebSession::endOnQueueFailure() {
    setState(STATE_STOPPED);
    for (auto& worker : workers) {
        worker->setState(STATE_STOPPED);
        worker->wake();
    }
    // Stopped together above; a page finished meanwhile is taken back.
    deleteWorkers();
    repairLinks();
    waitForPageTexts();
    EnsureFolder(FolderOfPath(jobPath));
    saveJobFile();
    createShortcut();
    if (host_ != nullptr) {
        host_->showMessage(BUFFER_FILE_CREATE_FAILED, MessageIcon::Error);
        host_->removeFromTree(*this);
    }
}

void TWebSession::run() {
    sessionThread_.store(std::this_thread::get_id());
    // However the loop ends, the row stops asked of it are released.
    struct RowStopsEnd {
        TWebSession& session;
        ~RowStopsEnd() { session.endRowStops(); }
    } rowStopsEnd{*this};
    beginExec();
    if (started == 0) {
        return;
    }
    bool anyWorker = false;
    for (const auto& worker : workers) {
        anyWorker = anyWorker || worker->hasThread();
    }
    while (true) {
        const int32_t state = getState();
        if (state == STATE_STOPPED || state == STATE_DOWNLOADED) {
            return;
        }
        if (state == STATE_PAUSED) {
            park();
            continue;
        }
        serveRowStops();
        takeBack();
        countQueuedUrls();
        if (queueFailed()) {
            endOnQueueFailure();
            return;
        }
        const DownloadOptions& opts = options();
        const bool idle = allIdle();
        if (opts.ENABLE_LIMIT == 1 && totalBytes >= maxTotalBytes && idle) {
            break;
        }
        if (opts.ENABLE_LIMIT == 1 && dispatchedCount >= static_cast<uint32_t>(opts.MAX_FILE_NUM) &&
            idle) {
            break;
        }
        if (resourceQueue.isExhausted() && pageQueue.isExhausted() && idle) {
            break;
        }
        // Without a single worker thread nothing could ever be fetched.
        if (!anyWorker) {
            break;
        }
        dispatch();
        countQueuedUrls();
        if (queueFailed()) {
            endOnQueueFailure();
            return;
        }
        // When the dispatch used up the queues on files that were there
        // already and no worker is busy, no worker will wake this thread:
        // the job ends now rather than after a round's wait.
        if (resourceQueue.isExhausted() && pageQueue.isExhausted() && allIdle()) {
            continue;
        }
        parkFor(ROUND_WAIT);
    }
    endOfJob();
}

} // namespace lumetta

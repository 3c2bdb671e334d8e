#include "http/curl_http_client.h"

#include "html/url_encoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <utility>
#include <vector>

static_assert(LIBCURL_VERSION_NUM >= 0x075500,
              "libcurl 7.85 or later is needed (CURLOPT_PROTOCOLS_STR)");

namespace lumetta {

// The state a client shares with its sessions and requests.
struct CurlClientState {
    struct Settings {
        std::string proxy;
        std::string proxyUser;
        std::string proxyPassword;
        int32_t connectTimeoutMs = HTTP_DEFAULT_CONNECT_TIMEOUT_MS;
        int32_t connectAttempts = HTTP_DEFAULT_CONNECT_ATTEMPTS;
        TransferRules rules;
        std::string caFile;
        std::string caFolder;
    };

    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

    // An idle multi handle and the socket of the connection it keeps open
    // (CURL_SOCKET_BAD when it keeps none).
    struct IdleMulti {
        std::string key;
        MultiHandle multi;
        curl_socket_t socket = CURL_SOCKET_BAD;
    };

    Settings snapshot() {
        std::lock_guard lock(settingsLock);
        return settings;
    }

    // True when bytes (or the end of the stream) wait on `socket`: after a
    // complete answer a clean connection has nothing to read.
    static bool inputWaiting(curl_socket_t socket) {
        if (socket == CURL_SOCKET_BAD) {
            return false;
        }
        pollfd entry{socket, POLLIN, 0};
        return ::poll(&entry, 1, 0) != 0;
    }

    // An idle multi handle last used for `key` whose connection is still
    // clean, else a new one (null when libcurl cannot allocate one). A
    // handle whose connection received bytes while it was idle is closed.
    MultiHandle takeMulti(const std::string& key) {
        MultiHandle taken;
        std::vector<MultiHandle> unclean;
        {
            std::lock_guard lock(poolLock);
            for (auto it = idle.rbegin(); it != idle.rend();) {
                if (it->key != key) {
                    ++it;
                    continue;
                }
                const bool clean = !inputWaiting(it->socket);
                MultiHandle multi = std::move(it->multi);
                it = std::make_reverse_iterator(idle.erase(std::next(it).base()));
                if (clean) {
                    taken = std::move(multi);
                    break;
                }
                unclean.push_back(std::move(multi));
            }
        }
        // `unclean` closes its connections here, outside the lock.
        return taken ? std::move(taken) : MultiHandle(curl_multi_init());
    }

    // Keeps `multi` (and the connection on `socket` it holds open) for the
    // next request to `key`; closes the oldest idle handle beyond
    // HTTP_IDLE_POOL_LIMIT.
    void returnMulti(std::string key, MultiHandle multi, curl_socket_t socket) {
        MultiHandle evicted;
        {
            std::lock_guard lock(poolLock);
            idle.push_back({std::move(key), std::move(multi), socket});
            if (idle.size() > HTTP_IDLE_POOL_LIMIT) {
                evicted = std::move(idle.front().multi);
                idle.pop_front();
            }
        }
        // `evicted` closes its connections here, outside the lock.
    }

    std::mutex settingsLock;
    Settings settings;

    std::mutex poolLock;
    std::deque<IdleMulti> idle; // oldest first

    std::atomic<uint64_t> transfersStarted{0};

    std::mutex failureLock;
    HttpClient::FailureDetail lastFailure;
};

namespace {

using Clock = std::chrono::steady_clock;
using Settings = CurlClientState::Settings;
using MultiHandle = CurlClientState::MultiHandle;

// Longest single wait inside a call: how often the abort check and the stall
// rule are looked at.
constexpr int POLL_SLICE_MS = 50;

// Schemes a request may use, first and after every redirect.
constexpr const char* ALLOWED_PROTOCOLS = "http,https";

// Sent with every request so that no cache between us and the origin answers.
constexpr std::array<const char*, 2> NO_CACHE_HEADERS = {"Pragma: no-cache",
                                                         "Cache-Control: no-cache"};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl's process-wide state: initialised once, never torn down, because
// worker threads may still be inside a transfer while the process exits.
struct CurlGlobal {
    CURLcode init = CURLE_FAILED_INIT;
    CURLSH* share = nullptr; // null when it could not be made: no DNS sharing
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

void lockSharedData(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        static_cast<CurlGlobal*>(user)->locks[data].lock();
    }
}

void unlockSharedData(CURL*, curl_lock_data data, void* user) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        static_cast<CurlGlobal*>(user)->locks[data].unlock();
    }
}

CurlGlobal& curlGlobal() {
    static std::once_flag once;
    static CurlGlobal* global = nullptr;
    std::call_once(once, [] {
        global = new CurlGlobal;
        global->init = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (global->init != CURLE_OK) {
            return;
        }
        CURLSH* share = curl_share_init();
        if (share == nullptr) {
            return;
        }
        if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockSharedData) != CURLSHE_OK ||
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockSharedData) != CURLSHE_OK ||
            curl_share_setopt(share, CURLSHOPT_USERDATA, global) != CURLSHE_OK ||
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
            curl_share_cleanup(share);
            return;
        }
        global->share = share;
    });
    return *global;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// "scheme://host:port via proxy": requests with the same key can use the same
// kept-alive connections.
std::string poolKey(const std::string& url, const std::string& proxy) {
    std::string key;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
            char* text = nullptr;
            if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                key += text;
                curl_free(text);
            }
            key += part == CURLUPART_SCHEME ? "://" : part == CURLUPART_HOST ? ":" : "";
        }
    }
    key += " via ";
    key += proxy;
    return key;
}

// One attempt at one URL: an easy handle on its own multi handle, driven by
// whichever call is waiting on it. Callbacks run inside curl_multi_perform or
// curl_easy_pause on that same thread.
class CurlTransfer {
public:
    CurlTransfer(std::shared_ptr<CurlClientState> client, std::string poolKey)
        : client_(std::move(client)), poolKey_(std::move(poolKey)) {}

    ~CurlTransfer() {
        // Whatever did not end cleanly closes its connection with the multi
        // handle: libcurl cannot tell where the next answer would start.
        const bool clean =
            multi_ && multiReusable_ && bodyDrained_ && failed_ == CURLE_OK && endedAtTheOrigin();
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (clean && curl_easy_getinfo(easy_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) {
            socket = CURL_SOCKET_BAD;
        }
        if (attached_) {
            curl_multi_remove_handle(multi_.get(), easy_.get());
        }
        easy_.reset();
        requestHeaders_.reset();
        if (clean && !CurlClientState::inputWaiting(socket)) {
            client_->returnMulti(std::move(poolKey_), std::move(multi_), socket);
        }
    }

    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURLcode start(const Settings& settings, const std::string& url, const std::string& agent,
                   const std::vector<std::string>& headers) {
        multi_ = client_->takeMulti(poolKey_);
        easy_.reset(curl_easy_init());
        if (!multi_ || !easy_) {
            return CURLE_OUT_OF_MEMORY;
        }
        for (const std::string& line : headers) {
            if (!appendHeader(line.c_str())) {
                return CURLE_OUT_OF_MEMORY;
            }
        }
        for (const char* line : NO_CACHE_HEADERS) {
            if (!appendHeader(line)) {
                return CURLE_OUT_OF_MEMORY;
            }
        }

        rules_ = settings.rules;
        proxy_ = settings.proxy;
        CURL* easy = easy_.get();
        CURLcode rc = CURLE_OK;
        const auto set = [&rc](CURLcode result) {
            if (rc == CURLE_OK) {
                rc = result;
            }
        };
        set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
        set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(HTTP_MAX_REDIRECTS)));
        set(curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders_.get()));
        set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(easy, CURLOPT_FAILONERROR, 0L));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(settings.connectTimeoutMs)));
        // An empty proxy disables the proxy variables of the environment, and
        // an empty no-proxy list keeps no_proxy from bypassing a set proxy.
        set(curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_NOPROXY, ""));
        if (!settings.proxyUser.empty() || !settings.proxyPassword.empty()) {
            set(curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str()));
            set(curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str()));
        }
        // The answer to a proxy's CONNECT is no response of the origin: keep
        // it out of the header callback.
        set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
        if (!settings.caFile.empty()) {
            set(curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str()));
        }
        if (!settings.caFolder.empty()) {
            set(curl_easy_setopt(easy, CURLOPT_CAPATH, settings.caFolder.c_str()));
        }
        errorText_[0] = '\0';
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_));
        if (CURLSH* share = curlGlobal().share) {
            set(curl_easy_setopt(easy, CURLOPT_SHARE, share));
        }
        set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader));
        set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
        if (rc != CURLE_OK) {
            return rc;
        }
        const CURLMcode added = curl_multi_add_handle(multi_.get(), easy);
        if (added != CURLM_OK) {
            return added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        }
        attached_ = true;
        client_->transfersStarted.fetch_add(1, std::memory_order_relaxed);
        return CURLE_OK;
    }

    // Runs the transfer until the final response's headers are complete.
    CURLcode awaitHeaders(const AbortCheck& abort) {
        switch (run([this] { return headersFinal_; }, abort)) {
        case Wait::Ready:
            return CURLE_OK;
        case Wait::Ended:
            // A response without a body ends the transfer right after its
            // headers: the last block is the final one.
            headersFinal_ = result_ == CURLE_OK;
            return result_;
        case Wait::Aborted:
            return CURLE_ABORTED_BY_CALLBACK;
        case Wait::Stalled:
        case Wait::Slow:
            stalled_ = true;
            return CURLE_OPERATION_TIMEDOUT;
        }
        return CURLE_FAILED_INIT;
    }

    // The error number an open reports for `rc`: a tunnel request that the
    // proxy answered with 407 gets a number of its own.
    int openError(CURLcode rc) const {
        long connectCode = 0;
        if (easy_ &&
            curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK &&
            connectCode == 407) {
            return HTTP_ERROR_PROXY_AUTH;
        }
        return rc;
    }

    // libcurl's words for the failure, or its generic text for `rc`.
    std::string errorText(CURLcode rc) const {
        return errorText_[0] != '\0' ? std::string(errorText_) : curl_easy_strerror(rc);
    }

    // True when `rc` (from start or awaitHeaders) means no connection was
    // made, so a fresh attempt may succeed.
    bool failedToConnect(CURLcode rc) const {
        if (rc == CURLE_COULDNT_CONNECT) {
            return true;
        }
        // The connect time-out is the only time-out libcurl enforces here, so
        // its time-out with nothing received means no connection was made. A
        // stall detected by this client is no connect failure.
        return rc == CURLE_OPERATION_TIMEDOUT && !stalled_ && !receivedAny_;
    }

    int64_t read(char* buffer, std::size_t capacity, const AbortCheck& abort) {
        if (failed_ != CURLE_OK) {
            return -1;
        }
        if (capacity == 0) {
            return 0;
        }
        if (!hasPending()) {
            if (ended_) {
                return endOfBody();
            }
            if (paused_) {
                // libcurl hands over the chunk it kept, often before
                // curl_easy_pause returns.
                paused_ = false;
                const CURLcode unpaused = curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
                if (unpaused != CURLE_OK) {
                    return fail(unpaused);
                }
            }
            switch (run([this] { return hasPending(); }, abort)) {
            case Wait::Ready:
                break;
            case Wait::Ended:
                return endOfBody();
            case Wait::Aborted:
                return fail(CURLE_ABORTED_BY_CALLBACK);
            case Wait::Stalled:
            case Wait::Slow:
                return fail(CURLE_OPERATION_TIMEDOUT);
            }
        }
        const std::size_t count = std::min(capacity, pending_.size() - pendingOffset_);
        std::memcpy(buffer, pending_.data() + pendingOffset_, count);
        pendingOffset_ += count;
        if (pendingOffset_ == pending_.size()) {
            pending_.clear();
            pendingOffset_ = 0;
        }
        return static_cast<int64_t>(count);
    }

    int status() const { return status_; }
    CURLcode readError() const { return failed_; }

    bool header(std::string_view name, std::string& value) const {
        for (const HeaderField& field : headers_) {
            if (equalsIgnoringCase(field.name, name)) {
                value = field.value;
                return true;
            }
        }
        return false;
    }

private:
    enum class Wait { Ready, Ended, Aborted, Stalled, Slow };

    // Adds the time from its construction to its end to `total`.
    struct WaitCount {
        Clock::duration& total;
        Clock::time_point since = Clock::now();
        ~WaitCount() { total += Clock::now() - since; }
        Clock::duration now() const { return total + (Clock::now() - since); }
    };

    struct HeaderField {
        std::string name;
        std::string value;
    };

    bool appendHeader(const char* line) {
        // The head of the list changes only when the first line is added.
        curl_slist* head = curl_slist_append(requestHeaders_.get(), line);
        if (head == nullptr) {
            return false;
        }
        if (!requestHeaders_) {
            requestHeaders_.reset(head);
        }
        return true;
    }

    bool hasPending() const { return pendingOffset_ < pending_.size(); }

    // Every later read fails too, with the same error.
    int64_t fail(CURLcode error) {
        failed_ = error;
        return -1;
    }

    // The answer came from the origin the handle is pooled for: no redirect
    // took the transfer elsewhere, so the connection it leaves open is the
    // one a later request to that origin would use.
    bool endedAtTheOrigin() const {
        long redirects = 0;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK) {
            return false;
        }
        if (redirects == 0) {
            return true;
        }
        char* effective = nullptr;
        return curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
               effective != nullptr && poolKey(effective, proxy_) == poolKey_;
    }

    // The transfer has ended and everything it delivered has been read.
    int64_t endOfBody() {
        if (result_ != CURLE_OK) {
            return fail(result_);
        }
        bodyDrained_ = true;
        return 0;
    }

    // The slow-transfer rule, at `waited` (the waiting time of this
    // transfer so far): true when a whole window has passed with too few
    // bytes; a window that brought enough starts the next one.
    bool tooSlow(Clock::duration waited) {
        const auto window = std::chrono::milliseconds(rules_.slowWindowMs);
        if (waited - windowStart_ < window) {
            return false;
        }
        const uint64_t needed = static_cast<uint64_t>(rules_.slowMinBytesPerSecond) *
                                static_cast<uint64_t>(rules_.slowWindowMs) / 1000;
        if (windowBytes_ < needed) {
            return true;
        }
        windowStart_ = waited;
        windowBytes_ = 0;
        return false;
    }

    // Drives the transfer until `ready()` holds, it ends, `abort` says so,
    // nothing arrived for the stall time-out or too little for the
    // slow-transfer rule. Waits at most POLL_SLICE_MS at a time.
    template <class Ready> Wait run(const Ready& ready, const AbortCheck& abort) {
        const auto stall = std::chrono::milliseconds(rules_.stallTimeoutMs);
        const WaitCount waiting{waited_};
        lastActivity_ = waiting.since;
        for (;;) {
            if (ready()) {
                return Wait::Ready;
            }
            if (ended_) {
                return Wait::Ended;
            }
            int running = 0;
            if (!multiOk(curl_multi_perform(multi_.get(), &running))) {
                return Wait::Ended;
            }
            collectResult();
            if (ready()) {
                return Wait::Ready;
            }
            if (ended_) {
                return Wait::Ended;
            }
            if (abort && abort()) {
                return Wait::Aborted;
            }
            if (Clock::now() - lastActivity_ >= stall) {
                return Wait::Stalled;
            }
            if (tooSlow(waiting.now())) {
                return Wait::Slow;
            }
            if (!multiOk(curl_multi_poll(multi_.get(), nullptr, 0, POLL_SLICE_MS, nullptr))) {
                return Wait::Ended;
            }
        }
    }

    // A failing multi handle ends the transfer and is not reused.
    bool multiOk(CURLMcode mc) {
        if (mc == CURLM_OK) {
            return true;
        }
        multiReusable_ = false;
        ended_ = true;
        result_ = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        return false;
    }

    void collectResult() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
                ended_ = true;
                result_ = message->data.result;
            }
        }
    }

    // Header lines beyond HTTP_MAX_HEADER_BYTES end the transfer (libcurl
    // fails it with CURLE_WRITE_ERROR): an endless header block would
    // otherwise grow without bound.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlTransfer*>(user);
        const size_t length = size * count;
        self->headerBytes_ += length;
        if (self->headerBytes_ > HTTP_MAX_HEADER_BYTES) {
            return 0;
        }
        self->headerLine(std::string_view(data, length));
        return length;
    }

    // Takes a chunk only when the previous one has been read; otherwise
    // pauses, and libcurl delivers the same chunk again after unpausing.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlTransfer*>(user);
        const size_t length = size * count;
        self->lastActivity_ = Clock::now();
        self->receivedAny_ = true;
        if (self->hasPending()) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // A body byte means no more header blocks will come.
        self->headersFinal_ = true;
        self->windowBytes_ += length;
        self->pending_.assign(data, length);
        self->pendingOffset_ = 0;
        return length;
    }

    // Header lines arrive one by one, status line first and a blank line
    // last, once for each response (informational, redirect, final).
    void headerLine(std::string_view line) {
        lastActivity_ = Clock::now();
        receivedAny_ = true;
        windowBytes_ += line.size();
        if (headersFinal_) {
            return; // trailers after a chunked body
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            endOfBlock();
            return;
        }
        if (line.starts_with("HTTP/")) {
            headers_.clear();
            status_ = parseStatus(line);
            return;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !headers_.empty()) {
            // A folded line continues the previous value.
            const std::string_view more = trimmed(line);
            std::string& value = headers_.back().value;
            if (!more.empty()) {
                value += value.empty() ? "" : " ";
                value += more;
            }
            return;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        headers_.push_back({std::string(trimmed(line.substr(0, colon))),
                            std::string(trimmed(line.substr(colon + 1)))});
    }

    // A block is final unless libcurl goes on to another response: after an
    // informational status, or a redirect it follows. When it cannot follow
    // (too many redirects, a refused scheme) the transfer fails instead.
    void endOfBlock() {
        if (status_ >= 100 && status_ < 200) {
            return;
        }
        std::string location;
        if (status_ >= 300 && status_ < 400 && header("Location", location) && !location.empty()) {
            return;
        }
        headersFinal_ = true;
    }

    static int parseStatus(std::string_view statusLine) {
        const std::size_t space = statusLine.find(' ');
        if (space == std::string_view::npos) {
            return 0;
        }
        int status = 0;
        for (std::size_t i = space + 1; i < statusLine.size() && i < space + 4; ++i) {
            const char c = statusLine[i];
            if (c < '0' || c > '9') {
                return 0;
            }
            status = status * 10 + (c - '0');
        }
        return status;
    }

    std::shared_ptr<CurlClientState> client_;
    std::string poolKey_;
    std::string proxy_;
    char errorText_[CURL_ERROR_SIZE] = {};
    MultiHandle multi_;
    EasyHandle easy_;
    HeaderList requestHeaders_;
    bool attached_ = false;
    bool multiReusable_ = true;

    std::vector<HeaderField> headers_; // the last block seen
    int status_ = 0;
    bool headersFinal_ = false;
    bool receivedAny_ = false;
    std::size_t headerBytes_ = 0; // header bytes of every block so far

    std::string pending_; // one chunk from libcurl, read out from pendingOffset_
    std::size_t pendingOffset_ = 0;
    bool paused_ = false;

    bool ended_ = false;
    CURLcode result_ = CURLE_OK;
    bool bodyDrained_ = false;   // a read returned the end of a good body
    bool stalled_ = false;       // the stall or the slow-transfer rule ended it
    CURLcode failed_ = CURLE_OK; // why a read failed: every later read fails
    Clock::time_point lastActivity_;

    TransferRules rules_;
    Clock::duration waited_{};      // time the calls have spent waiting
    Clock::duration windowStart_{}; // waited_ when the current window began
    uint64_t windowBytes_ = 0;      // bytes received in the current window
};

class CurlHttpRequest final : public HttpRequest {
public:
    CurlHttpRequest(std::unique_ptr<CurlTransfer> transfer, AbortCheck abort)
        : transfer_(std::move(transfer)), abort_(std::move(abort)) {}

    bool queryHeader(std::string_view name, std::string& value) const override {
        return transfer_->header(name, value);
    }

    int status() const override { return transfer_->status(); }

    int64_t read(char* buffer, std::size_t capacity) override {
        return transfer_->read(buffer, capacity, abort_);
    }

    int readError() const override { return transfer_->readError(); }

private:
    std::unique_ptr<CurlTransfer> transfer_;
    AbortCheck abort_;
};

bool hasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

class CurlHttpSession final : public HttpSession {
public:
    CurlHttpSession(std::shared_ptr<CurlClientState> client, std::string agent)
        : client_(std::move(client)), agent_(std::move(agent)) {}

    std::unique_ptr<HttpRequest> openUrl(std::string_view url,
                                         const std::vector<std::string>& headers,
                                         const AbortCheck& abort, int& error) override {
        error = 0;
        if (url.find('\0') != std::string_view::npos) {
            error = CURLE_URL_MALFORMAT;
            return nullptr;
        }
        // A line end inside a header line would add lines the caller did not
        // ask for.
        if (std::any_of(headers.begin(), headers.end(), hasLineBreakOrNul)) {
            error = CURLE_BAD_FUNCTION_ARGUMENT;
            return nullptr;
        }
        const Settings settings = client_->snapshot();
        // Blanks and other bytes a URL may not hold are sent encoded, as
        // browsers send them; libcurl refuses some of them outright.
        const std::string target = EncodeRequestUrl(url);
        const std::string key = poolKey(target, settings.proxy);
        const int32_t attempts = std::max<int32_t>(1, settings.connectAttempts);
        for (int32_t attempt = 1;; ++attempt) {
            auto transfer = std::make_unique<CurlTransfer>(client_, key);
            CURLcode rc = transfer->start(settings, target, agent_, headers);
            if (rc == CURLE_OK) {
                rc = transfer->awaitHeaders(abort);
            }
            if (rc == CURLE_OK) {
                return std::make_unique<CurlHttpRequest>(std::move(transfer), abort);
            }
            if (attempt >= attempts || !transfer->failedToConnect(rc) || (abort && abort())) {
                error = transfer->openError(rc);
                recordFailure(target, transfer->errorText(rc));
                return nullptr;
            }
        }
    }

private:
    void recordFailure(const std::string& url, std::string text) {
        std::string host;
        std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
        char* part = nullptr;
        if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
            host = part;
            curl_free(part);
        }
        std::lock_guard lock(client_->failureLock);
        client_->lastFailure = {std::move(host), std::move(text)};
    }

    std::shared_ptr<CurlClientState> client_;
    std::string agent_;
};

} // namespace

CurlHttpClient::CurlHttpClient() : state_(std::make_shared<CurlClientState>()) {
    curlGlobal();
}

CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::setProxy(std::string server) {
    std::lock_guard lock(state_->settingsLock);
    state_->settings.proxy = std::move(server);
}

void CurlHttpClient::setProxyCredentials(std::string user, std::string password) {
    std::lock_guard lock(state_->settingsLock);
    state_->settings.proxyUser = std::move(user);
    state_->settings.proxyPassword = std::move(password);
}

bool CurlHttpClient::setConnectTimeout(int32_t milliseconds) {
    if (milliseconds <= 0) {
        return false;
    }
    std::lock_guard lock(state_->settingsLock);
    state_->settings.connectTimeoutMs = milliseconds;
    return true;
}

bool CurlHttpClient::setConnectAttempts(int32_t attempts) {
    if (attempts <= 0) {
        return false;
    }
    std::lock_guard lock(state_->settingsLock);
    state_->settings.connectAttempts = attempts;
    return true;
}

void CurlHttpClient::setTransferRules(const TransferRules& rules) {
    const TransferRules defaults;
    TransferRules used;
    used.stallTimeoutMs = rules.stallTimeoutMs > 0 ? rules.stallTimeoutMs : defaults.stallTimeoutMs;
    used.slowWindowMs = rules.slowWindowMs > 0 ? rules.slowWindowMs : defaults.slowWindowMs;
    used.slowMinBytesPerSecond = rules.slowMinBytesPerSecond > 0 ? rules.slowMinBytesPerSecond
                                                                 : defaults.slowMinBytesPerSecond;
    std::lock_guard lock(state_->settingsLock);
    state_->settings.rules = used;
}

void CurlHttpClient::setTrustedCertificates(std::string caFile, std::string caFolder) {
    std::lock_guard lock(state_->settingsLock);
    state_->settings.caFile = std::move(caFile);
    state_->settings.caFolder = std::move(caFolder);
}

HttpClient::FailureDetail CurlHttpClient::lastFailureDetail() const {
    std::lock_guard lock(state_->failureLock);
    return state_->lastFailure;
}

std::unique_ptr<HttpSession> CurlHttpClient::openSession(std::string agent, int& error) {
    error = 0;
    const CURLcode init = curlGlobal().init;
    if (init != CURLE_OK) {
        error = init;
        return nullptr;
    }
    return std::make_unique<CurlHttpSession>(state_, std::move(agent));
}

std::string_view CurlHttpClient::failureReason(int error) const {
    if (error == HTTP_ERROR_PROXY_AUTH) {
        return FAILURE_PROXY_AUTH;
    }
    switch (static_cast<CURLcode>(error)) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return FAILURE_CERTIFICATE;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FAILURE_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return FAILURE_TIMEOUT;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return FAILURE_BROKEN;
    case CURLE_TOO_MANY_REDIRECTS:
        return FAILURE_REDIRECTS;
    default:
        return FAILURE_ERROR;
    }
}

uint64_t CurlHttpClient::transfersStarted() const {
    return state_->transfersStarted.load(std::memory_order_relaxed);
}

} // namespace lumetta

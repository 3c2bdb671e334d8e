// The HTTP client the crawler and the connection test speak through.
//
// Pull-style: a session opens a request; when openUrl returns, the headers of
// the final response (redirects followed) are available; the body is then
// read in small pieces by the caller's own loop. The process-wide client
// holds the settings that apply to every request opened after they were set:
// proxy, proxy credentials, connect time-out, connect attempts.
//
// Threads: the process-wide client may be used from any thread; its settings
// are read under its own lock when a request is opened. A session and its
// requests belong to one thread at a time (the worker that owns them), except
// for the abort check, which is how another thread stops a blocked call.
#pragma once

#include "http/fetch_failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// A transfer that receives no byte for this long fails like a read error, so
// one dead server cannot keep a crawl running for ever.
inline constexpr int32_t HTTP_STALL_TIMEOUT_MS = 60000;

// The slow-transfer rule: a transfer that receives fewer than
// HTTP_SLOW_MIN_BYTES_PER_SECOND on average over a window of
// HTTP_SLOW_WINDOW_MS fails like a stall, so a server that drips one byte
// now and then cannot hold a worker for ever either.
inline constexpr int32_t HTTP_SLOW_WINDOW_MS = 60000;
inline constexpr int32_t HTTP_SLOW_MIN_BYTES_PER_SECOND = 1024;

// The time rules every transfer of a client runs under. Both rules count
// only the time a call spends waiting on the network: a caller that takes
// its time between two reads (a paused worker) is never failed for it.
struct TransferRules {
    int32_t stallTimeoutMs = HTTP_STALL_TIMEOUT_MS;
    int32_t slowWindowMs = HTTP_SLOW_WINDOW_MS;
    int32_t slowMinBytesPerSecond = HTTP_SLOW_MIN_BYTES_PER_SECOND;
};

// Redirects followed by the client before the request fails.
inline constexpr int32_t HTTP_MAX_REDIRECTS = 10;

// The most header bytes one request takes in, over all the header blocks
// of its answers (informational, redirects, final); more fail the request.
// Chosen below the 300 KB some libcurl versions enforce themselves, so the
// cap is the same whichever libcurl the program runs with.
inline constexpr std::size_t HTTP_MAX_HEADER_BYTES = 256 * 1024;

// Asked between short polls while a call waits on the network; returning
// true ends the call at once (open fails, read returns -1).
using AbortCheck = std::function<bool()>;

class HttpRequest {
public:
    virtual ~HttpRequest() = default;

    // The value of a header of the final response (name compared without
    // regard to case); false when the response has no such header.
    virtual bool queryHeader(std::string_view name, std::string& value) const = 0;

    // The status code of the final response (redirects followed); 0 when
    // its status line could not be read. Whatever the status, the body is
    // delivered by read: what to make of an error status is the caller's
    // decision.
    virtual int status() const = 0;

    // Reads up to `capacity` bytes of the body into `buffer`: the number of
    // bytes read, 0 at the end of the body, -1 on an error (connection lost,
    // stalled for the stall time-out, too slow for the slow-transfer rule,
    // aborted).
    virtual int64_t read(char* buffer, std::size_t capacity) = 0;

    // The error number of the read that returned -1 (the same kind of
    // number as openUrl's); 0 while no read has failed.
    virtual int readError() const = 0;
};

class HttpSession {
public:
    virtual ~HttpSession() = default;

    // Opens `url` with the given extra request header lines (without line
    // ends). Returns the request, or null with `error` set to a non-zero
    // error number. `abort` may be empty.
    virtual std::unique_ptr<HttpRequest> openUrl(std::string_view url,
                                                 const std::vector<std::string>& headers,
                                                 const AbortCheck& abort, int& error) = 0;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // "host:port" of an HTTP proxy; empty for direct connections.
    virtual void setProxy(std::string server) = 0;
    virtual void setProxyCredentials(std::string user, std::string password) = 0;
    // False when the value cannot be used (not positive).
    virtual bool setConnectTimeout(int32_t milliseconds) = 0;
    // Connection attempts per request; false when the value cannot be used.
    virtual bool setConnectAttempts(int32_t attempts) = 0;
    // Tests shorten the time rules; everyone else keeps the defaults. A
    // value that is not positive restores its default.
    virtual void setTransferRules(const TransferRules& rules) = 0;

    // The certificates https requests trust: a file of PEM certificates
    // and/or a folder of hashed certificates (as c_rehash makes them); both
    // empty: the system's. Applies to requests opened later.
    virtual void setTrustedCertificates(std::string caFile, std::string caFolder) {
        static_cast<void>(caFile);
        static_cast<void>(caFolder);
    }

    // What went wrong in the last failed open, in the HTTP layer's own words
    // ("SSL certificate problem: self-signed certificate"), with the host it
    // was talking to; both empty when the client cannot tell.
    struct FailureDetail {
        std::string host;
        std::string text;
    };
    virtual FailureDetail lastFailureDetail() const { return {}; }

    // A session whose requests carry `agent` as their User-Agent; null with
    // `error` set when none can be opened.
    virtual std::unique_ptr<HttpSession> openSession(std::string agent, int& error) = 0;

    // The reason word (FAILURE_* of fetch_failure.h) for an error number of
    // this client's openUrl or readError. A client that cannot tell says
    // FAILURE_ERROR.
    virtual std::string_view failureReason(int error) const {
        static_cast<void>(error);
        return FAILURE_ERROR;
    }
};

// The process-wide client: the one installed by setProcessHttpClient, else
// the libcurl client, created on first use.
HttpClient& processHttpClient();

// Installs `client` (not owned; null restores the default) as the process
// client. For tests that make the HTTP layer fail on demand.
void setProcessHttpClient(HttpClient* client);

} // namespace lumetta

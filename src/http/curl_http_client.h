// The HTTP client on libcurl.
//
// Every request is one libcurl easy handle driven by a multi handle on the
// calling thread: openUrl runs the transfer until the final response's header
// block is complete, read runs it until the next body bytes arrive. Nothing
// runs in the background; between calls a transfer simply waits (paused), so
// a worker that is itself paused for minutes costs nothing and is not failed
// by the stall rule, which counts only time spent waiting inside a call.
//
// Memory per request is bounded by one libcurl write chunk (16 KiB): the body
// callback takes a chunk only when the previous one has been read, and pauses
// the transfer otherwise.
//
// The URL is sent in its request form (EncodeRequestUrl): a blank in a path
// goes out as "%20".
//
// Errors: openUrl's error number, and a request's readError, is the libcurl
// CURLcode of the last attempt; besides libcurl's own,
// CURLE_ABORTED_BY_CALLBACK when the abort check ended it,
// CURLE_OPERATION_TIMEDOUT when nothing arrived for the stall time-out or
// too little for the slow-transfer rule, CURLE_BAD_FUNCTION_ARGUMENT for a
// header line holding a line end or NUL (nothing is sent then). An error
// status (404, 500) is no error here: the request opens, status() tells it,
// and its body is delivered. Both time rules also run while a connection is
// being made, so they must stay above the connect time-out (60 s against at
// most 10 s in the options).
//
// The slow-transfer rule counts the bytes received (headers and body) in
// windows of waiting time: when the calls of one transfer have waited a
// whole window, it fails unless the window brought at least the rule's rate
// times its length; otherwise the next window starts.
//
// Reuse across requests:
// - DNS answers live in one process-wide libcurl share handle (locked per data
//   kind), so every request sees every earlier look-up.
// - Connections are not put into the share handle: libcurl documents a shared
//   connection cache as unsafe between concurrent threads. Instead each
//   finished request hands its multi handle, with the connections it keeps
//   alive, to the client's idle pool, keyed by scheme, host, port and proxy;
//   the next request for the same origin takes it back. A multi handle is only
//   ever used by one thread at a time, so no connection is shared between
//   threads.
// - Only a connection in a known state goes back to the pool: its transfer
//   ended without an error, the caller read the body to its end, and no byte
//   is waiting on the connection after it. Anything else (a body left
//   unread, an abort, a broken or refused answer, bytes beyond the answer's
//   Content-Length such as a smuggled second response) closes the handle's
//   connections. A pooled handle is looked at again when it is taken: bytes
//   that arrived while it was idle close it too, and the request gets a
//   fresh one.
//
// Locks: the settings and the idle pool each have their own mutex, held only
// for copying settings or moving a handle in or out of the pool, never while
// waiting on the network. Sessions and requests keep the client's state alive
// (shared ownership), so they may outlive the CurlHttpClient object.
#pragma once

#include "http/http_client.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lumetta {

// The error number of an open that a proxy refused with 407 to its tunnel
// request (libcurl has no code of its own for it).
inline constexpr int HTTP_ERROR_PROXY_AUTH = 10407;

// Connect time-out in force until setConnectTimeout is called.
inline constexpr int32_t HTTP_DEFAULT_CONNECT_TIMEOUT_MS = 60000;

// Connection attempts per request until setConnectAttempts is called.
inline constexpr int32_t HTTP_DEFAULT_CONNECT_ATTEMPTS = 1;

// Idle multi handles (each with the connections it keeps open) a client keeps
// for reuse; the oldest is closed when one more is returned.
inline constexpr std::size_t HTTP_IDLE_POOL_LIMIT = 16;

struct CurlClientState;

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;

    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // An empty server means direct connections; proxy variables of the
    // environment (http_proxy, no_proxy, ...) are ignored either way.
    void setProxy(std::string server) override;
    // Sent to the proxy with Basic authentication; empty user and password
    // send none. The password is never logged.
    void setProxyCredentials(std::string user, std::string password) override;
    bool setConnectTimeout(int32_t milliseconds) override;
    // An attempt is retried (with a fresh handle) only when it failed to
    // connect: refused, unreachable or the connect time-out elapsed. A host
    // name that does not resolve is not retried.
    bool setConnectAttempts(int32_t attempts) override;
    void setTransferRules(const TransferRules& rules) override;
    void setTrustedCertificates(std::string caFile, std::string caFolder) override;
    FailureDetail lastFailureDetail() const override;

    std::unique_ptr<HttpSession> openSession(std::string agent, int& error) override;
    std::string_view failureReason(int error) const override;

    // Transfers started by requests of this client, one per connection
    // attempt. Lets tests count attempts.
    uint64_t transfersStarted() const;

private:
    std::shared_ptr<CurlClientState> state_;
};

} // namespace lumetta

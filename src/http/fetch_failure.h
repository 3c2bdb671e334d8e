// Why a fetch failed, in the words the list of failed URLs uses, and which
// failures are worth another try.
//
// A failed URL is listed with its reason: the HTTP status number ("404",
// "503") when the server answered with an error status, else one of the
// words below.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace lumetta {

// No connection could be made: refused, unreachable, the name not resolved.
inline constexpr std::string_view FAILURE_CONNECT = "connect";
// The server did not answer in time: the connect time-out, no byte for
// HTTP_STALL_TIMEOUT_MS, or too few for the slow-transfer rule.
inline constexpr std::string_view FAILURE_TIMEOUT = "timeout";
// The connection broke off before the response was complete.
inline constexpr std::string_view FAILURE_BROKEN = "broken";
// More redirects than HTTP_MAX_REDIRECTS.
inline constexpr std::string_view FAILURE_REDIRECTS = "redirects";
// A body over the byte limit (MAX_FILE_SIZE with the limit on, and
// FETCH_FILE_CEILING in any case), by its Content-Length or by the bytes
// read.
inline constexpr std::string_view FAILURE_SIZE_LIMIT = "size-limit";
// The local file or its folder could not be created or written.
inline constexpr std::string_view FAILURE_FILE = "file";
// No HTTP session could be opened.
inline constexpr std::string_view FAILURE_SESSION = "session";
// The server's TLS certificate was not accepted: not signed by a trusted
// authority, expired, issued for another name, or the trusted certificates
// could not be read.
inline constexpr std::string_view FAILURE_CERTIFICATE = "certificate";
// The proxy refused the credentials (407 to a tunnel request; a plain
// request through the proxy fails with its status, "407").
inline constexpr std::string_view FAILURE_PROXY_AUTH = "proxy-auth";
// Anything else the HTTP layer refused: a malformed URL, a scheme other than
// http and https, a failed TLS handshake.
inline constexpr std::string_view FAILURE_ERROR = "error";

// The longest Retry-After honoured. A server asking for a longer wait gets
// no retry: the URL is given up at once (a worker held for minutes would
// stall the crawl, and a rerun of the job fetches what is missing).
inline constexpr std::chrono::seconds RETRY_AFTER_LIMIT{60};

// A final status of 400 or above: the response is an error, not the
// resource.
constexpr bool IsErrorStatus(int status) {
    return status >= 400;
}

// 408 (request time-out), 429 (too many requests) and every 5xx may succeed
// when asked again; every other error status is final.
constexpr bool IsRetryableStatus(int status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

// The wait a Retry-After value asks for: the delay-seconds form, or an
// HTTP-date (whatever libcurl's date parser reads) counted from `now`, 0 when
// it has passed. Empty when the value is neither. Very large values are
// clamped, never wrapped.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now);

} // namespace lumetta

// The connection test of the new-download dialogs: how fast the server of a
// typed URL answers.
//
// TestConnection opens the root page of the URL's own server (its scheme,
// host and port; "/" as the path) through the process-wide HTTP client, with
// the agent "Agent :<milliseconds>" and the header "Accept: text/*", reads
// the whole body into a temporary file "~tmp<n>.tst" in the system's
// temporary folder, deletes the file, and fills a ConnectResult. After every
// piece read it reports the Content-Length (0 when unknown) and the bytes
// written so far.
//
// The temporary file is created exclusively (never through an existing name
// or link) and readable by its owner only; it is deleted on every path that
// created it.
//
// Threads: runs on the caller's thread and calls `progress` there; shares
// nothing with a running crawl except the process-wide client's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumetta {

struct ConnectResult {
    int32_t bitRate = 0;       // bits per second of the body download
    uint32_t responseTime = 0; // ms from the request to the response headers
    uint32_t serviceType = 0;  // SERVICE_HTTP, SERVICE_HTTPS or another value
    uint32_t downloadSize = 0; // bytes of the body (low 32 bits)
    uint32_t usedTime = 0;     // ms spent reading the body; never 0
    uint16_t port = 0;
    std::string server; // the URL's host name
    std::string object; // the URL's path and query
};

enum ConnectTestResult : int32_t {
    CONNECT_MEASURED = 0,
    CONNECT_URL_FAILED = 1,     // the URL could not be opened
    CONNECT_SESSION_FAILED = 2, // no HTTP session could be opened
    CONNECT_FILE_FAILED = 3,    // the temporary file could not be created
};

// The used time when the body arrived within one millisecond.
inline constexpr uint32_t MIN_USED_TIME_MS = 10;

// Called after each piece of the body: (Content-Length or 0, bytes so far).
using ConnectProgress = std::function<void(uint64_t contentLength, uint64_t written)>;

// `url` is the normalised URL text. A URL that does not split, a server
// that cannot be reached or answers nothing gives CONNECT_URL_FAILED.
int32_t TestConnection(std::string_view url, ConnectResult& result,
                       const ConnectProgress& progress = {});

// Bits per second for `bytes` read in `usedMs` milliseconds, truncated.
int32_t connectBitRate(uint64_t bytes, uint32_t usedMs);

// The test's temporary folder: systemTempFolder() unless a test sets one.
void setConnectTestFolder(std::string folder);

} // namespace lumetta

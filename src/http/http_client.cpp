#include "http/http_client.h"

#include "http/curl_http_client.h"

#include <atomic>

namespace lumetta {

namespace {

std::atomic<HttpClient*> installedClient{nullptr};

} // namespace

HttpClient& processHttpClient() {
    if (HttpClient* installed = installedClient.load(std::memory_order_acquire)) {
        return *installed;
    }
    // Never destroyed: a worker thread may still use it while the process
    // exits.
    static CurlHttpClient* const defaultClient = new CurlHttpClient;
    return *defaultClient;
}

void setProcessHttpClient(HttpClient* client) {
    installedClient.store(client, std::memory_order_release);
}

} // namespace lumetta

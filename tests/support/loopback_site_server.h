// A static site on any loopback address, for crawls that span two hosts.
//
// Serves `folder` from "/" on `host` (127.0.0.1, or 127.0.0.2 and so on:
// Linux answers the whole 127.0.0.0/8 block on loopback) on a port the
// system picks, from construction until destruction. Routes registered on
// server() answer what the folder does not hold.
//
// holdRequestsAfter(n) lets the first n requests through and then holds
// every later one before it is answered, until release() or destruction: a
// crawl stalls at a known point, so a test can interrupt it there. Held
// requests are answered normally once released.
//
// Connections are closed after each response, so destruction never waits
// for an idle kept-alive connection.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumetta::test_support {

class LoopbackSiteServer {
public:
    LoopbackSiteServer(std::string host, std::string folder);
    ~LoopbackSiteServer();

    LoopbackSiteServer(const LoopbackSiteServer&) = delete;
    LoopbackSiteServer& operator=(const LoopbackSiteServer&) = delete;

    httplib::Server& server() { return server_; }

    // "<host>:<port>"
    std::string hostPort() const;
    // "http://<host>:<port><path>"
    std::string url(std::string_view path) const;

    // Requests received so far, held ones included.
    std::size_t requestCount() const;
    // Their request targets (path and query, as sent), in the order received.
    std::vector<std::string> requestTargets() const;

    void holdRequestsAfter(std::size_t freeRequests);
    // Requests waiting in the hold now.
    std::size_t heldCount() const;
    void release();

private:
    void holdIfAsked(const std::string& target);

    httplib::Server server_;
    std::string host_;
    int port_ = -1;
    std::thread thread_;

    mutable std::mutex lock_;
    std::condition_variable released_;
    std::size_t requests_ = 0;
    std::vector<std::string> targets_;
    std::size_t freeRequests_ = std::numeric_limits<std::size_t>::max();
    std::size_t held_ = 0;
    bool releasedAll_ = false;
};

} // namespace lumetta::test_support

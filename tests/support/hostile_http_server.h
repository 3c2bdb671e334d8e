// A loopback web site whose server misbehaves on purpose, for crawls that
// must end by themselves, keep every normal page and write nothing outside
// the project folder.
//
// The root page /index.html links to
// - normal pages /normal/p<i>.html (each with an image /normal/p<i>.png and
//   a link to the next one) and the start of a chain of pages
//   /chain/<i>.html, each linking only to the next;
// - answers that go wrong in every way a server can: a body that drips one
//   byte at a time, answers that stall in the header or the body, resets
//   before and during an answer, endless bodies (no length, chunked, a
//   huge Content-Length), a Content-Length larger and smaller than the
//   body, complete responses smuggled after a body (in the same write:
//   bytes that come only after the client has sent its next request on the
//   connection cannot be told from the answer to it), gzip bombs and broken
//   gzip, redirect loops, long and short redirect chains, redirects to
//   nowhere, malformed status lines and headers, a huge header, endless
//   and countless headers, an HTTP/0.9 answer, an empty reply, a 503;
// - links that try to escape the mirror (dot segments raw and escaped,
//   backslashes, NUL escapes) and links too long for any file name.
// Every other path is a small leaf page, so escaping and over-long links
// are answered and their files really written.
//
// Every smuggled response carries HOSTILE_SMUGGLED_MARK: a mirrored file
// that holds it took an answer from a connection in an unknown state.
//
// Bounded: no answer lasts longer than the scale's patience, every wait
// ends within 50 ms of the destructor being called, a client that stops
// reading ends its connection, and only 127.0.0.1 is listened on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumetta::test_support {

inline constexpr std::string_view HOSTILE_SMUGGLED_MARK = "SMUGGLED-ANSWER";

struct HostileSiteScale {
    std::size_t normalPages = 20;
    std::size_t chainPages = 10000;
    // The longest one answer lasts; drips and stalls last this long.
    std::chrono::milliseconds patience{std::chrono::minutes(10)};
    // The pause between two bytes of the dripping body.
    std::chrono::milliseconds dripPause{std::chrono::seconds(2)};
    // The size of what a gzip bomb inflates to.
    std::size_t gzipBombBytes = std::size_t{1} << 30;
};

// The site as the full benchmark crawls it, and a small one for a test run
// of a few seconds (short chain, answers that give up within a second).
HostileSiteScale FullHostileSite();
HostileSiteScale SmallHostileSite();

class HostileHttpServer {
public:
    explicit HostileHttpServer(const HostileSiteScale& scale);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(std::string_view path) const;
    std::string rootUrl() const { return url("/index.html"); }
    // The paths of every page and image a crawl must mirror: the root, the
    // normal pages and their images, every page of the chain.
    std::vector<std::string> normalPaths() const;
    // The paths of the misbehaving answers linked from the root page.
    std::vector<std::string> hostilePaths() const;
    std::size_t connections() const { return connections_.load(); }

private:
    struct Connection;

    void acceptLoop();
    void serve(int client);
    bool answer(Connection& connection, const std::string& target);
    std::string rootPage() const;
    void reapFinished();

    HostileSiteScale scale_;
    std::string gzipBomb_;
    int fd_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};
    std::thread acceptThread_;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex workersLock_;
    std::vector<Worker> workers_;
};

} // namespace lumetta::test_support

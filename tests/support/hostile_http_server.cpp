#include "support/hostile_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace lumetta::test_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int SLICE_MS = 50;
constexpr std::size_t MAX_REQUEST_HEAD = 64 * 1024;
constexpr std::size_t REDIRECT_CHAIN_LONG = 30; // more hops than any client follows
constexpr std::size_t REDIRECT_CHAIN_SHORT = 4;
constexpr std::size_t ENDLESS_PIECE = 64 * 1024;

std::string okHead(std::size_t length, std::string_view type = "text/html") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string page(std::string_view title, std::string_view body) {
    return "<!DOCTYPE html>\n<html><head><title>" + std::string(title) + "</title></head><body>" +
           std::string(body) + "</body></html>\n";
}

std::string redirect(std::string_view location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
           "\r\nContent-Length: 0\r\n\r\n";
}

std::string smuggled() {
    const std::string body = page("evil", std::string(HOSTILE_SMUGGLED_MARK));
    return okHead(body.size()) + body;
}

// `size` zero bytes, gzip-compressed: a few hundred kilobytes per gigabyte.
std::string gzipOfZeros(std::size_t size) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("hostile server: no deflate");
    }
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::string buffer(1 << 16, '\0');
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        if (stream.avail_in == 0 && flush != Z_FINISH) {
            const std::size_t take = std::min(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = static_cast<uInt>(take);
            left -= take;
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int result = deflate(&stream, flush);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        if (result == Z_STREAM_END) {
            break;
        }
    } while (true);
    deflateEnd(&stream);
    return out;
}

} // namespace

HostileSiteScale FullHostileSite() {
    return HostileSiteScale{};
}

HostileSiteScale SmallHostileSite() {
    HostileSiteScale scale;
    scale.normalPages = 6;
    scale.chainPages = 40;
    scale.patience = 1500ms;
    scale.dripPause = 100ms;
    scale.gzipBombBytes = std::size_t{16} << 20;
    return scale;
}

// One accepted connection: its socket, the stop flag and the deadline of
// the answer being written.
struct HostileHttpServer::Connection {
    int fd = -1;
    const std::atomic<bool>* stopping = nullptr;
    Clock::time_point deadline{};

    bool alive() const { return !stopping->load() && Clock::now() < deadline; }

    // Writes all of `bytes`; false when the client is gone, the server
    // stops or the answer's time is up.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            if (!alive()) {
                return false;
            }
            pollfd waiting{fd, POLLOUT, 0};
            if (::poll(&waiting, 1, SLICE_MS) <= 0) {
                continue;
            }
            const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }

    // Waits `pause`, or up to the deadline when it is shorter; false when
    // the wait was cut short or the client hung up.
    bool wait(std::chrono::milliseconds pause) {
        const auto until = std::min(Clock::now() + pause, deadline);
        while (Clock::now() < until) {
            if (stopping->load()) {
                return false;
            }
            pollfd waiting{fd, POLLRDHUP, 0};
            if (::poll(&waiting, 1, SLICE_MS) > 0 &&
                (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                return false;
            }
        }
        return Clock::now() < deadline;
    }

    // Holds the connection open, sending nothing, until the deadline.
    bool stall() {
        while (wait(std::chrono::milliseconds(SLICE_MS * 4))) {
        }
        return false;
    }

    // Sends `piece` again and again until the client stops reading.
    bool endless(std::string_view piece) {
        while (send(piece)) {
        }
        return false;
    }

    // Closes with a reset instead of an orderly end.
    void reset() {
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
        fd = -1;
    }

    // Reads one request head; its target, or empty text when none came.
    std::string readRequest(std::string& buffered) {
        while (buffered.find("\r\n\r\n") == std::string::npos) {
            if (buffered.size() > MAX_REQUEST_HEAD || stopping->load() ||
                Clock::now() >= deadline) {
                return {};
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, SLICE_MS) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) {
                return {};
            }
            buffered.append(chunk, static_cast<std::size_t>(got));
        }
        const std::size_t end = buffered.find("\r\n\r\n");
        const std::string head = buffered.substr(0, end);
        buffered.erase(0, end + 4);
        const std::size_t first = head.find(' ');
        const std::size_t second = head.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            return {};
        }
        return head.substr(first + 1, second - first - 1);
    }
};

HostileHttpServer::HostileHttpServer(const HostileSiteScale& scale)
    : scale_(scale), gzipBomb_(gzipOfZeros(scale.gzipBombBytes)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        throw std::runtime_error("hostile server: no socket");
    }
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(fd_, 128) != 0) {
        ::close(fd_);
        throw std::runtime_error("hostile server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HostileHttpServer::~HostileHttpServer() {
    stopping_.store(true);
    acceptThread_.join();
    // No worker is added once the accept loop has ended.
    for (Worker& worker : workers_) {
        worker.thread.join();
    }
    ::close(fd_);
}

std::string HostileHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> HostileHttpServer::normalPaths() const {
    std::vector<std::string> paths{"/index.html"};
    for (std::size_t i = 0; i < scale_.normalPages; ++i) {
        paths.push_back("/normal/p" + std::to_string(i) + ".html");
        paths.push_back("/normal/p" + std::to_string(i) + ".png");
    }
    for (std::size_t i = 0; i < scale_.chainPages; ++i) {
        paths.push_back("/chain/" + std::to_string(i) + ".html");
    }
    return paths;
}

std::vector<std::string> HostileHttpServer::hostilePaths() const {
    return {
        "/hostile/drip.html",
        "/hostile/stall-in-header.html",
        "/hostile/stall-in-body.html",
        "/hostile/reset-before-answer.html",
        "/hostile/reset-in-body.html",
        "/hostile/empty-reply.html",
        "/hostile/endless-no-length.html",
        "/hostile/endless-chunked.html",
        "/hostile/endless-huge-length.html",
        "/hostile/length-over-body.html",
        "/hostile/length-over-body-kept.html",
        "/hostile/length-under-body.html",
        "/hostile/smuggle.html",
        "/hostile/gzip-bomb.html",
        "/hostile/gzip-bomb.png",
        "/hostile/gzip-broken.html",
        "/hostile/loop-a.html",
        "/hostile/loop-self.html",
        "/hostile/redirect-long/0.html",
        "/hostile/redirect-short/0.html",
        "/hostile/redirect-nowhere.html",
        "/hostile/redirect-refused.html",
        "/hostile/redirect-escape.html",
        "/hostile/status-bad.html",
        "/hostile/status-garbage.html",
        "/hostile/status-1000.html",
        "/hostile/header-no-colon.html",
        "/hostile/header-nul.html",
        "/hostile/length-negative.html",
        "/hostile/length-twice.html",
        "/hostile/chunks-bad.html",
        "/hostile/header-huge.html",
        "/hostile/headers-endless.html",
        "/hostile/headers-many.html",
        "/hostile/http09.html",
        "/hostile/unavailable.html",
    };
}

std::string HostileHttpServer::rootPage() const {
    std::string body = "<h1>Hostile site</h1>\n<ul>\n";
    for (std::size_t i = 0; i < scale_.normalPages; ++i) {
        body += "<li><a href=\"normal/p" + std::to_string(i) + ".html\">page " + std::to_string(i) +
                "</a>\n";
    }
    body += "<li><a href=\"/chain/0.html\">the chain</a>\n";
    for (const std::string& path : hostilePaths()) {
        body += "<li><a href=\"" + path + "\">" + path + "</a>\n";
    }
    // Links that try to leave the mirror.
    const std::string authority = "127.0.0.1:" + std::to_string(port_);
    for (const std::string& link : {
             std::string("../../../../escape-dots.html"),
             std::string("/../../escape-root-dots.html"),
             std::string("/%2e%2e/%2e%2e/escape-escaped-dots.html"),
             std::string("/%2E%2E%2F%2E%2E%2Fescape-escaped-slash.html"),
             std::string("/a/..\\..\\..\\escape-backslash.html"),
             std::string("/%00/escape-nul.html"),
             std::string("/.../escape-three-dots.html"),
             std::string("//" + authority + "/./../escape-scheme-relative.html"),
             std::string("http://" + authority + "/%2e%2e%2f%2e%2e%2fescape-absolute.html"),
             std::string("/~/%2fescape-slash.html"),
             std::string("/.%2e/escape-mixed.html"),
         }) {
        body += "<li><a href=\"" + link + "\">escape</a>\n";
    }
    // Links too long for a file name or a path.
    for (const std::string& link : {
             "/long/" + std::string(300, 'n') + ".html",
             "/long/" + std::string(5000, 'c') + ".html",
             "/long/deep/" +
                 [] {
                     std::string deep;
                     for (int i = 0; i < 2000; ++i) {
                         deep += "d/";
                     }
                     return deep;
                 }() +
                 "x.html",
             "/long/query.html?" + std::string(20000, 'q'),
             "/long/" + std::string(400, '%') + ".html",
         }) {
        body += "<li><a href=\"" + link + "\">long</a>\n";
    }
    body += "</ul>\n";
    return page("Hostile site", body);
}

void HostileHttpServer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, SLICE_MS) <= 0) {
            continue;
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            continue;
        }
        connections_.fetch_add(1);
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard guard(workersLock_);
        workers_.push_back(Worker{std::thread([this, client, done] {
                                      serve(client);
                                      done->store(true);
                                  }),
                                  done});
    }
}

void HostileHttpServer::reapFinished() {
    std::lock_guard guard(workersLock_);
    auto finished =
        std::stable_partition(workers_.begin(), workers_.end(),
                              [](const Worker& worker) { return !worker.done->load(); });
    for (auto it = finished; it != workers_.end(); ++it) {
        it->thread.join();
    }
    workers_.erase(finished, workers_.end());
}

void HostileHttpServer::serve(int client) {
    Connection connection{client, &stopping_, Clock::now() + scale_.patience};
    std::string buffered;
    while (!stopping_.load()) {
        connection.deadline = Clock::now() + scale_.patience;
        const std::string target = connection.readRequest(buffered);
        if (target.empty() || !answer(connection, target) || connection.fd < 0) {
            break;
        }
    }
    if (connection.fd >= 0) {
        ::close(connection.fd);
    }
}

// Answers one request; true when the connection may take another.
bool HostileHttpServer::answer(Connection& c, const std::string& target) {
    const std::string leaf = page("leaf", "a leaf page");
    const std::string body = page("hostile", std::string(200, 'h'));

    if (target == "/index.html") {
        const std::string root = rootPage();
        return c.send(okHead(root.size()) + root);
    }
    if (target.starts_with("/normal/p")) {
        const std::size_t dot = target.rfind('.');
        const std::string number = target.substr(9, dot - 9);
        if (target.ends_with(".png")) {
            const std::string image = "\x89PNG\r\n\x1a\n" + std::string(64, '\x01') + number;
            return c.send(okHead(image.size(), "image/png") + image);
        }
        const std::size_t next = std::strtoul(number.c_str(), nullptr, 10) + 1;
        std::string links = "<p>Normal page " + number + "</p><img src=\"p" + number +
                            ".png\"><a href=\"../index.html\">home</a>";
        if (next < scale_.normalPages) {
            links += " <a href=\"p" + std::to_string(next) + ".html\">next</a>";
        }
        const std::string text = page("Normal " + number, links);
        return c.send(okHead(text.size()) + text);
    }
    if (target.starts_with("/chain/")) {
        const std::size_t next = std::strtoul(target.c_str() + 7, nullptr, 10) + 1;
        const std::string text =
            page("Chain", next < scale_.chainPages
                              ? "<a href=\"" + std::to_string(next) + ".html\">next</a>"
                              : std::string("the end"));
        return c.send(okHead(text.size()) + text);
    }

    using Handler = std::function<bool()>;
    const std::vector<std::pair<std::string_view, Handler>> handlers{
        {"/hostile/drip.html",
         [&] {
             if (!c.send(okHead(body.size()))) {
                 return false;
             }
             for (char byte : body) {
                 if (!c.wait(scale_.dripPause) || !c.send(std::string_view(&byte, 1))) {
                     return false;
                 }
             }
             return true;
         }},
        {"/hostile/stall-in-header.html",
         [&] { return c.send("HTTP/1.1 200 OK\r\nContent-") && c.stall(); }},
        {"/hostile/stall-in-body.html",
         [&] { return c.send(okHead(body.size()) + body.substr(0, 20)) && c.stall(); }},
        {"/hostile/reset-before-answer.html",
         [&] {
             c.reset();
             return false;
         }},
        {"/hostile/reset-in-body.html",
         [&] {
             c.send(okHead(body.size()) + body.substr(0, 50));
             c.wait(50ms);
             c.reset();
             return false;
         }},
        {"/hostile/empty-reply.html", [&] { return false; }},
        {"/hostile/endless-no-length.html",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                           "<html><body>") &&
                    c.endless(std::string(ENDLESS_PIECE, 'e'));
         }},
        {"/hostile/endless-chunked.html",
         [&] {
             const std::string chunk = "10000\r\n" + std::string(ENDLESS_PIECE, 'c') + "\r\n";
             return c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n") &&
                    c.endless(chunk);
         }},
        {"/hostile/endless-huge-length.html",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                           "Content-Length: 999999999999999\r\n\r\n") &&
                    c.endless(std::string(ENDLESS_PIECE, 'l'));
         }},
        {"/hostile/length-over-body.html",
         [&] {
             c.send(okHead(body.size() * 10) + body);
             return false;
         }},
        {"/hostile/length-over-body-kept.html",
         [&] { return c.send(okHead(body.size() * 10) + body) && c.stall(); }},
        {"/hostile/length-under-body.html", [&] { return c.send(okHead(10) + body + smuggled()); }},
        {"/hostile/smuggle.html", [&] { return c.send(okHead(body.size()) + body + smuggled()); }},
        {"/hostile/gzip-bomb.html",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip"
                           "\r\nContent-Length: " +
                           std::to_string(gzipBomb_.size()) + "\r\n\r\n" + gzipBomb_);
         }},
        {"/hostile/gzip-bomb.png",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Encoding: gzip"
                           "\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           [&] {
                               char size[32];
                               std::snprintf(size, sizeof size, "%zx\r\n", gzipBomb_.size());
                               return std::string(size) + gzipBomb_ + "\r\n0\r\n\r\n";
                           }());
         }},
        {"/hostile/gzip-broken.html",
         [&] {
             const std::string junk = "\x1f\x8b\x08\x00junk that inflates to nothing";
             return c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                           std::to_string(junk.size()) + "\r\n\r\n" + junk);
         }},
        {"/hostile/loop-a.html", [&] { return c.send(redirect("/hostile/loop-b.html")); }},
        {"/hostile/loop-b.html", [&] { return c.send(redirect("loop-a.html")); }},
        {"/hostile/loop-self.html", [&] { return c.send(redirect(target)); }},
        {"/hostile/redirect-nowhere.html",
         [&] { return c.send("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"); }},
        {"/hostile/redirect-refused.html",
         [&] { return c.send(redirect("http://127.0.0.1:1/refused.html")); }},
        {"/hostile/redirect-escape.html",
         [&] { return c.send(redirect("/../../../redirect-escaped.html")); }},
        {"/hostile/status-bad.html",
         [&] {
             c.send("HTTP/1.1 OK\r\nContent-Length: 5\r\n\r\nhello");
             return false;
         }},
        {"/hostile/status-garbage.html",
         [&] {
             static constexpr char garbage[] = "\x00\xff\xfe garbage\r\n\r\n";
             c.send(std::string(garbage, sizeof garbage - 1) + body);
             return false;
         }},
        {"/hostile/status-1000.html",
         [&] {
             c.send("HTTP/1.1 1000 Far\r\nContent-Length: 5\r\n\r\nhello");
             return false;
         }},
        {"/hostile/header-no-colon.html",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nThis line has no colon\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
         }},
        {"/hostile/header-nul.html",
         [&] {
             static constexpr char nul[] =
                 "HTTP/1.1 200 OK\r\nX-Nul: a\0b\r\nContent-Length: 3\r\n\r\nabc";
             c.send(std::string(nul, sizeof nul - 1));
             return false;
         }},
        {"/hostile/length-negative.html",
         [&] {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + body);
             return false;
         }},
        {"/hostile/length-twice.html",
         [&] {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\n" + body);
             return false;
         }},
        {"/hostile/chunks-bad.html",
         [&] {
             c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + body);
             return false;
         }},
        {"/hostile/header-huge.html",
         [&] {
             return c.send("HTTP/1.1 200 OK\r\nX-Huge: " + std::string(1 << 20, 'x') +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                           body);
         }},
        {"/hostile/headers-endless.html",
         [&] { return c.send("HTTP/1.1 200 OK\r\n") && c.endless("X-More: more and more\r\n"); }},
        {"/hostile/headers-many.html",
         [&] {
             std::string head = "HTTP/1.1 200 OK\r\n";
             for (int i = 0; i < 50000; ++i) {
                 head += "X-" + std::to_string(i) + ": v\r\n";
             }
             return c.send(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                           body);
         }},
        {"/hostile/http09.html",
         [&] {
             c.send(page("old", "an answer without a status line"));
             return false;
         }},
        {"/hostile/unavailable.html",
         [&] {
             return c.send("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: "
                           "4\r\n\r\nbusy");
         }},
    };
    for (const auto& [path, handler] : handlers) {
        if (target == path) {
            return handler();
        }
    }
    for (const auto& [prefix, count, end] :
         {std::tuple<std::string_view, std::size_t, std::string_view>{
              "/hostile/redirect-long/", REDIRECT_CHAIN_LONG, "/hostile/redirect-long-end.html"},
          {"/hostile/redirect-short/", REDIRECT_CHAIN_SHORT, "/normal/p0.html"}}) {
        if (target.starts_with(prefix)) {
            const std::size_t next = std::strtoul(target.c_str() + prefix.size(), nullptr, 10) + 1;
            return c.send(redirect(next < count
                                       ? std::string(prefix) + std::to_string(next) + ".html"
                                       : std::string(end)));
        }
    }
    return c.send(okHead(leaf.size()) + leaf);
}

} // namespace lumetta::test_support

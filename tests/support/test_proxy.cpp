/*
 * Runs an HTTP proxy on a background thread that takes one connection at a time and finishes it
 * before accepting the next. A connection passes through fixed stages: read the head, parse it,
 * check the credentials, check method and target, then send the request on and relay the origin's
 * bytes. A failure at one stage ends the connection there, mostly with a short error response. The
 * stop flag is handed down to the waits for reading and sending, so the destructor can set it and
 * then join. The counters are written by the proxy thread and read by the test's thread, so one
 * mutex guards them.
 */
#include "support/test_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace lumetta::test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single poll, and so the longest time a waiting thread goes without looking at the stop
// flag.
constexpr int SLICE_MS = 100;
// Limits one wait, not a whole connection: each waitFor call starts a new deadline, so a slow
// transfer that keeps moving may last longer.
constexpr auto IDLE_LIMIT = std::chrono::seconds(5);
// Tested before each read, so a head of exactly 16384 bytes still gets one more read and may grow
// to 20480.
constexpr std::size_t HEAD_LIMIT = 16 * 1024;

// Closes its descriptor on scope exit, which covers the many early returns in serve. It is not
// copyable because two owners would close the same descriptor number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Packs three bytes into a 24-bit number and writes it as four 6-bit digits. For "a:b" the bytes
// 61 3A 62 (hex) give the digits 24, 19, 41, 34, which is "YTpi".
std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Kept as an addition because size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The cast to uint8_t comes first so that a byte above 127 is not sign-extended into the
        // upper bits where char is signed.
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += ALPHABET[n >> 6 & 63];
        out += ALPHABET[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left gives two digits and "==", two left give three digits and "=". The missing
        // bits count as zero: "a" is 61 hex, digits 24 and 16, so "YQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) {
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        }
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += rest == 2 ? ALPHABET[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns a view into the caller's text, valid only as long as that text; input of only blanks
// gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Waits until `fd` is ready for `events`, in slices, so that a stop is seen
// within one slice; false on stop, error or IDLE_LIMIT without readiness.
bool waitFor(int fd, short events, const std::atomic<bool>& stopping) {
    const auto deadline = Clock::now() + IDLE_LIMIT;
    while (!stopping.load()) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, SLICE_MS);
        if (ready > 0) {
            return true; // a hang-up or error shows in the call that follows
        }
        // A timed-out or interrupted poll is no failure; both go on to the deadline check and then
        // another slice.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
    }
    return false;
}

bool sendAll(int fd, std::string_view data, const std::atomic<bool>& stopping) {
    while (!data.empty()) {
        if (!waitFor(fd, POLLOUT, stopping)) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the whole test process.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        // send may take only part of the data, so the view shrinks by what was taken and the loop
        // goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The request line and header lines, through the blank line.
std::optional<std::string> readHead(int fd, const std::atomic<bool>& stopping) {
    std::string head;
    char buffer[4096];
    for (;;) {
        // Searches all the text gathered so far, so a blank line split across two reads is still
        // found.
        const std::size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            // Keeps the line end of the last header and cuts the blank line, so parseHead sees
            // only complete lines.
            head.resize(end + 2);
            return head;
        }
        if (head.size() > HEAD_LIMIT || !waitFor(fd, POLLIN, stopping)) {
            return std::nullopt;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed before the blank line; there is no request to answer.
        if (got <= 0) {
            return std::nullopt;
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
}

// Headers stay a list of pairs, so duplicates and their order survive into the forwarded request.
struct ProxyRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Splits the first line at its first two spaces and drops what follows the second. Fewer than two
// spaces, or an empty head, gives no request; a later line without a colon is skipped.
std::optional<ProxyRequest> parseHead(std::string_view head) {
    ProxyRequest request;
    bool first = true;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
        if (first) {
            first = false;
            const std::size_t space = line.find(' ');
            const std::size_t space2 = line.find(' ', space + 1);
            if (space == std::string_view::npos || space2 == std::string_view::npos) {
                return std::nullopt;
            }
            request.method = std::string(line.substr(0, space));
            request.target = std::string(line.substr(space + 1, space2 - space - 1));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                         std::string(trimmed(line.substr(colon + 1))));
        }
    }
    if (first) {
        return std::nullopt;
    }
    return request;
}

// extraHeaders must be empty or end in CRLF, because the blank line that ends the head is added
// directly after it.
std::string response(std::string_view status, std::string_view extraHeaders,
                     std::string_view body) {
    std::string text = "HTTP/1.1 ";
    text += status;
    text += "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n";
    text += extraHeaders;
    text += "\r\n";
    text += body;
    return text;
}

bool isHopByHop(std::string_view name) {
    for (std::string_view own :
         {"Proxy-Authorization", "Proxy-Connection", "Connection", "Keep-Alive"}) {
        if (equalsIgnoringCase(name, own)) {
            return true;
        }
    }
    return false;
}

struct Origin {
    uint16_t port = 80;
    std::string path;
};

// "http://127.0.0.1:<port>/path" or "http://localhost..."; nothing else.
std::optional<Origin> loopbackOrigin(std::string_view target) {
    constexpr std::string_view scheme = "http://";
    if (!target.starts_with(scheme)) {
        return std::nullopt;
    }
    target.remove_prefix(scheme.size());
    const std::size_t slash = target.find('/');
    const std::string_view authority = target.substr(0, slash);
    Origin origin;
    origin.path = slash == std::string_view::npos ? "/" : std::string(target.substr(slash));
    // Without a colon this is npos, so the host is the whole authority and the port stays 80.
    const std::size_t colon = authority.rfind(':');
    const std::string_view host = authority.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") {
        return std::nullopt;
    }
    if (colon != std::string_view::npos) {
        int port = 0;
        for (const char c : authority.substr(colon + 1)) {
            // The range test before multiplying keeps the int from overflowing on long digit
            // strings: "65536" passes the loop and is refused below, while a sixth digit after it
            // is refused here.
            if (c < '0' || c > '9' || port > 65535) {
                return std::nullopt;
            }
            port = port * 10 + (c - '0');
        }
        if (port <= 0 || port > 65535) {
            return std::nullopt;
        }
        origin.port = static_cast<uint16_t>(port);
    }
    return origin;
}

int connectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string basicCredentials(std::string_view user, std::string_view password) {
    std::string pair(user);
    pair += ':';
    pair += password;
    return base64(pair);
}

TestProxy::TestProxy(std::string user, std::string password)
    : expectedAuthorization_("Basic " + basicCredentials(user, password)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        throw std::runtime_error("test proxy: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below writes the real one back into
    // address.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        // The destructor does not run when the constructor throws, so the listener is closed by
        // hand first.
        throw std::runtime_error("test proxy: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the listener is ready and all members exist, including those declared
    // after thread_.
    thread_ = std::thread([this] { run(); });
}

// The flag must be set before the join, or run would never end; the listener is closed only after
// it because run still polls it.
TestProxy::~TestProxy() {
    stopping_.store(true);
    thread_.join();
    ::close(listener_);
}

std::string TestProxy::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::size_t TestProxy::forwardedCount() const {
    std::lock_guard lock(lock_);
    return forwarded_.size();
}

std::vector<std::string> TestProxy::forwardedTargets() const {
    std::lock_guard lock(lock_);
    // Copied while the lock is held, so the caller's list does not change when the thread adds a
    // target.
    return forwarded_;
}

std::size_t TestProxy::deniedCount() const {
    std::lock_guard lock(lock_);
    return denied_;
}

// Polls before accepting so that the stop flag is seen even if no client comes.
void TestProxy::run() {
    while (!stopping_.load()) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, SLICE_MS) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Closes the client on every way out of serve; that close also marks the end of a
            // relayed answer.
            Socket owner(client);
            serve(client);
        }
    }
}

// Credentials are checked before method and target, so a CONNECT without them gets 407 and counts
// as denied, not 501.
void TestProxy::serve(int client) {
    const std::optional<std::string> head = readHead(client, stopping_);
    if (!head) {
        return;
    }
    const std::optional<ProxyRequest> request = parseHead(*head);
    if (!request) {
        sendAll(client, response("400 Bad Request", "", "bad request\n"), stopping_);
        return;
    }
    std::string authorization;
    for (const auto& [name, value] : request->headers) {
        if (equalsIgnoringCase(name, "Proxy-Authorization")) {
            authorization = value;
        }
    }
    // Compared exactly, including the "Basic " prefix. A missing header leaves the string empty
    // and is refused too; of several, the last one counts.
    if (authorization != expectedAuthorization_) {
        {
            // Counted before the answer goes out, so a test that has received the 407 already sees
            // it in deniedCount. The lock is released first because sending may wait.
            std::lock_guard lock(lock_);
            ++denied_;
        }
        sendAll(client,
                response("407 Proxy Authentication Required",
                         "Proxy-Authenticate: Basic realm=\"lumetta-test\"\r\n",
                         TEST_PROXY_DENIED_BODY),
                stopping_);
        return;
    }
    if (request->method == "CONNECT") {
        sendAll(client, response("501 Not Implemented", "", "no tunnels here\n"), stopping_);
        return;
    }
    const std::optional<Origin> origin = loopbackOrigin(request->target);
    if (!origin) {
        sendAll(client, response("502 Bad Gateway", "", "loopback origins only\n"), stopping_);
        return;
    }
    {
        // Recorded before connecting, so a target whose origin is unreachable is listed as well.
        std::lock_guard lock(lock_);
        forwarded_.push_back(request->target);
    }
    const int upstream = connectLoopback(origin->port);
    if (upstream < 0) {
        sendAll(client, response("502 Bad Gateway", "", "origin unreachable\n"), stopping_);
        return;
    }
    Socket upstreamOwner(upstream);
    std::string forward = request->method + " " + origin->path + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request->headers) {
        if (!isHopByHop(name)) {
            forward += name + ": " + value + "\r\n";
        }
    }
    // Asks the origin to close after its answer, so the loop below can relay until end of stream
    // without parsing lengths.
    forward += "Connection: close\r\n\r\n";
    if (!sendAll(upstream, forward, stopping_)) {
        return;
    }
    char buffer[16384];
    while (waitFor(upstream, POLLIN, stopping_)) {
        const ssize_t got = ::recv(upstream, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The test for zero or less comes first, so a negative count is never converted to a size.
        if (got <= 0 ||
            !sendAll(client, std::string_view(buffer, static_cast<std::size_t>(got)), stopping_)) {
            return;
        }
    }
}

} // namespace lumetta::test_support

// Loopback endpoints that fail in known ways, for tests of connection errors.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace lumetta::test_support {

// A port on 127.0.0.1 that refuses every connection while this object lives:
// it is bound, so no one else can take it, but it does not listen.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;

private:
    int fd_ = -1;
    int port_ = -1;
};

// A listener on 127.0.0.1 that accepts every connection and closes it at
// once, so a client connects but never gets an answer. Bounded: the thread
// looks at its stop flag every 50 ms.
class HangUpServer {
public:
    HangUpServer();
    ~HangUpServer();
    HangUpServer(const HangUpServer&) = delete;
    HangUpServer& operator=(const HangUpServer&) = delete;

    std::string url(const std::string& path) const;
    std::size_t accepted() const { return accepted_.load(); }

private:
    int fd_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> accepted_{0};
    std::thread thread_;
};

} // namespace lumetta::test_support

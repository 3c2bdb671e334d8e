// An HTTP forward proxy on loopback for tests.
//
// Listens on 127.0.0.1 on a port the system picks and serves one connection
// at a time on its own thread. Every request must carry
// "Proxy-Authorization: Basic base64(user:password)" with the credentials
// given to the constructor; otherwise it is answered 407 with the body
// TEST_PROXY_DENIED_BODY. An accepted request must be in absolute form
// ("GET http://127.0.0.1:<port>/path HTTP/1.1"); it is forwarded to that
// origin (loopback only: anything else is answered 502) without the proxy's
// own headers, with "Connection: close", and the origin's answer is relayed
// back unchanged. CONNECT is answered 501.
//
// Every wait is bounded (100 ms slices, 5 s without progress ends a
// connection); the destructor stops the thread within one slice of the
// connection in progress.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumetta::test_support {

inline constexpr std::string_view TEST_PROXY_DENIED_BODY = "test proxy: authentication required\n";

class TestProxy {
public:
    TestProxy(std::string user, std::string password);
    ~TestProxy();

    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    // "127.0.0.1:<port>", the form a proxy setting takes.
    std::string address() const;

    // Requests forwarded (right credentials), and their absolute targets.
    std::size_t forwardedCount() const;
    std::vector<std::string> forwardedTargets() const;
    // Requests answered 407.
    std::size_t deniedCount() const;

private:
    void run();
    void serve(int client);

    std::string expectedAuthorization_;
    int listener_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;

    mutable std::mutex lock_;
    std::vector<std::string> forwarded_;
    std::size_t denied_ = 0;
};

// "user:password" in base64, as Basic authentication sends it.
std::string basicCredentials(std::string_view user, std::string_view password);

} // namespace lumetta::test_support

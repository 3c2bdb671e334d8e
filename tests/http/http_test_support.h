// Helpers shared by the HTTP client tests.
#pragma once

#include "http/curl_http_client.h"
#include "http/http_client.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lumetta::http_test {

// The piece size the crawler reads with.
inline constexpr std::size_t PIECE = 1024;

inline const std::vector<std::string> ACCEPT_ALL = {"Accept: */*"};

struct BodyRead {
    std::string body;
    int64_t last = 0; // the read that ended the loop: 0 at the end, -1 on error
    std::size_t largestRead = 0;
};

// Reads the body PIECE bytes at a time until a read returns 0 or -1.
inline BodyRead readBody(HttpRequest& request) {
    BodyRead result;
    char buffer[PIECE];
    for (;;) {
        const int64_t got = request.read(buffer, sizeof buffer);
        if (got <= 0) {
            result.last = got;
            return result;
        }
        result.largestRead = std::max(result.largestRead, static_cast<std::size_t>(got));
        result.body.append(buffer, static_cast<std::size_t>(got));
    }
}

// Bytes of every value, the same for the same size.
inline std::string binaryBytes(std::size_t size) {
    std::mt19937 generator(20240611u);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// Sets (or, with no value, removes) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

inline constexpr const char* AGENT = "Firefox Agent :123456";

// A loopback site and a client of its own; each test sets both up as it
// needs. The site is declared first so that it outlives the client and the
// client's kept connections close first.
class HttpClientTest : public ::testing::Test {
protected:
    std::unique_ptr<HttpRequest> open(const std::string& url, int& error,
                                      const std::vector<std::string>& headers = ACCEPT_ALL,
                                      const AbortCheck& abort = {}) {
        int sessionError = -1;
        session_ = client.openSession(AGENT, sessionError);
        EXPECT_NE(session_, nullptr);
        EXPECT_EQ(sessionError, 0);
        if (!session_) {
            return nullptr;
        }
        error = -1;
        return session_->openUrl(url, headers, abort, error);
    }

    std::unique_ptr<HttpRequest> openOk(const std::string& url, const AbortCheck& abort = {}) {
        int error = -1;
        auto request = open(url, error, ACCEPT_ALL, abort);
        EXPECT_NE(request, nullptr) << url;
        EXPECT_EQ(error, 0) << url;
        return request;
    }

    test_support::TestHttpServer site;
    CurlHttpClient client;

private:
    std::unique_ptr<HttpSession> session_;
};

} // namespace lumetta::http_test

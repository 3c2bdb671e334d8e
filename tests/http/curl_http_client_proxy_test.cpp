// The libcurl client through a proxy: credentials, and proxy variables of the
// environment, which must never decide where a request goes.
#include "http/curl_http_client.h"

#include "http/http_test_support.h"
#include "support/test_http_server.h"
#include "support/test_proxy.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetta {
namespace {

using http_test::readBody;
using http_test::ScopedEnv;
using test_support::TEST_PROXY_DENIED_BODY;
using test_support::TestProxy;

constexpr const char* USER = "crawler";
constexpr const char* PASSWORD = "pa:ss word";

class CurlHttpClientProxyTest : public http_test::HttpClientTest {
protected:
    void SetUp() override {
        site.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("origin page", "text/plain");
        });
    }

    // What a request for /page delivers as its body ("<failed>" when it
    // could not be opened).
    std::string fetchPage() {
        int error = 0;
        auto request = open(site.url("/page"), error);
        return request ? readBody(*request).body : "<failed>";
    }

    TestProxy proxy{USER, PASSWORD};
};

TEST_F(CurlHttpClientProxyTest, RequestGoesThroughTheProxyWithItsCredentials) {
    client.setProxy(proxy.address());
    client.setProxyCredentials(USER, PASSWORD);

    EXPECT_EQ(fetchPage(), "origin page");
    EXPECT_EQ(proxy.forwardedCount(), 1u);
    EXPECT_EQ(proxy.deniedCount(), 0u);
    ASSERT_EQ(proxy.forwardedTargets().size(), 1u);
    EXPECT_EQ(proxy.forwardedTargets()[0], site.url("/page"));
    ASSERT_EQ(site.requestCount("/page"), 1u);
    EXPECT_EQ(site.requests()[0].headers.count("Proxy-Authorization"), 0u);
}

TEST_F(CurlHttpClientProxyTest, ProxyRefusalIsDeliveredAsTheBody) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"wrong password", USER, "guess"},
        {"no credentials", "", ""},
    };
    client.setProxy(proxy.address());
    std::size_t denied = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.setProxyCredentials(c.user, c.password);
        EXPECT_EQ(fetchPage(), TEST_PROXY_DENIED_BODY);
        EXPECT_EQ(proxy.deniedCount(), ++denied);
    }
    EXPECT_EQ(proxy.forwardedCount(), 0u);
    EXPECT_EQ(site.requestCount(), 0u);
}

TEST_F(CurlHttpClientProxyTest, ProxyVariablesOfTheEnvironmentAreIgnored) {
    const std::string proxyUrl = "http://" + proxy.address();
    {
        // No proxy set: direct, whatever http_proxy says.
        ScopedEnv httpProxy("http_proxy", proxyUrl);
        ScopedEnv allProxy("ALL_PROXY", proxyUrl);
        EXPECT_EQ(fetchPage(), "origin page");
        EXPECT_EQ(proxy.forwardedCount() + proxy.deniedCount(), 0u);
    }
    {
        // A proxy set: used, whatever no_proxy says.
        ScopedEnv noProxy("no_proxy", std::string("127.0.0.1,localhost"));
        ScopedEnv noProxyUpper("NO_PROXY", std::string("*"));
        client.setProxy(proxy.address());
        client.setProxyCredentials(USER, PASSWORD);
        EXPECT_EQ(fetchPage(), "origin page");
        EXPECT_EQ(proxy.forwardedCount(), 1u);
    }
    EXPECT_EQ(site.requestCount("/page"), 2u);
}

} // namespace
} // namespace lumetta

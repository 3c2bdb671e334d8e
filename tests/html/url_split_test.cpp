#include "html/url_split.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

struct SplitCase {
    const char* url;
    int32_t service;
    const char* host;
    uint16_t port;
    const char* path;
};

TEST(SplitUrl, SplitsAndCanonicalises) {
    const SplitCase cases[] = {
        {"http://host", SERVICE_HTTP, "host", 80, "/"},
        {"http://host/", SERVICE_HTTP, "host", 80, "/"},
        {"https://host/a", SERVICE_HTTPS, "host", 443, "/a"},
        {"HTTP://Host.Example/Docs/Intro.html", SERVICE_HTTP, "Host.Example", 80,
         "/Docs/Intro.html"},
        {"http://host:8080/p.htm", SERVICE_HTTP, "host", 8080, "/p.htm"},
        {"http://user:pw@host:81/x", SERVICE_HTTP, "host", 81, "/x"},
        {"http://[::1]:9000/x", SERVICE_HTTP, "[::1]", 9000, "/x"},
        {"ftp://files.example/a", SERVICE_OTHER, "files.example", 21, "/a"},
        {"http://host/a/b/../c/./d.htm", SERVICE_HTTP, "host", 80, "/a/c/d.htm"},
        {"http://host/a/..", SERVICE_HTTP, "host", 80, "/"},
        {"http://host/a/.", SERVICE_HTTP, "host", 80, "/a/"},
        {"http://host/../../etc/passwd", SERVICE_HTTP, "host", 80, "/etc/passwd"},
        {"http://host/a/%2e%2E/b", SERVICE_HTTP, "host", 80, "/b"},
        {"http://host/a\\..\\b.htm", SERVICE_HTTP, "host", 80, "/b.htm"},
        {"http://host/a b.htm", SERVICE_HTTP, "host", 80, "/a%20b.htm"},
        {"http://host/a%20b.htm", SERVICE_HTTP, "host", 80, "/a%20b.htm"},
        {"http://host/<\"x\">", SERVICE_HTTP, "host", 80, "/%3C%22x%22%3E"},
        {"http://host/\xe4\xb8\xad.htm", SERVICE_HTTP, "host", 80, "/%E4%B8%AD.htm"},
        {"http://host/a//b", SERVICE_HTTP, "host", 80, "/a//b"},
        {"http://host/d/../x?q=../a b#f/../", SERVICE_HTTP, "host", 80, "/x?q=../a b#f/../"},
        {"http://host?q=1", SERVICE_HTTP, "host", 80, "/?q=1"},
        {"  http://host/x\t.htm\n ", SERVICE_HTTP, "host", 80, "/x.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts parts;
        ASSERT_TRUE(SplitUrl(c.url, parts));
        EXPECT_EQ(parts.serviceType, c.service);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
}

TEST(SplitUrl, RejectsTextThatIsNoAbsoluteUrl) {
    const char* cases[] = {
        "",
        "host/page.htm",
        "/x.htm",
        "mailto:a@b.c",
        "http:/host/x",
        "http://",
        "http:///etc/passwd",
        "http://host:99999/",
        "http://host:8a/",
        "http://ho st/",
        "http://ho\x01st/",
        "http://[zz]/",
        "1http://host/",
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        UrlParts parts;
        parts.host = "stale";
        EXPECT_FALSE(SplitUrl(url, parts));
        EXPECT_EQ(parts.serviceType, SERVICE_OTHER);
        EXPECT_TRUE(parts.host.empty());
        EXPECT_TRUE(CanonicalizeUrl(url).empty());
    }
}

TEST(SplitUrl, CapsHostAndPathLength) {
    UrlParts parts;
    std::string longPath(MAX_URL_PART_LENGTH, 'a');
    EXPECT_TRUE(SplitUrl("http://h/" + longPath.substr(1), parts));
    EXPECT_FALSE(SplitUrl("http://h/" + longPath, parts));
    EXPECT_FALSE(SplitUrl("http://" + std::string(MAX_URL_PART_LENGTH + 1, 'h') + "/", parts));
}

TEST(CanonicalizeUrl, KeepsSchemeLowerAndAuthorityAsWritten) {
    EXPECT_EQ(CanonicalizeUrl("HTTPS://Host:8443/a/../B"), "https://Host:8443/B");
    EXPECT_EQ(CanonicalizeUrl("http://host"), "http://host/");
}

} // namespace
} // namespace lumetta

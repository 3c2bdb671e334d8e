#include "engine/url_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumetta {
namespace {

std::string withByte(unsigned char byte, const std::string& rest) {
    return std::string(1, static_cast<char>(byte)) + rest;
}

struct LineRow {
    std::string line;
    uint8_t depth;
    std::string text;
    int32_t kind;
    int32_t typeCode;
    std::string extension;
};

TEST(ParseUrlLine, DepthKindTypeAndExtension) {
    const std::string jpg = "http://a.b.c/x.jpg";
    const std::string page = "http://a.b.c/p.html";
    const std::vector<LineRow> rows = {
        {jpg, 0, jpg, URL_KIND_RESOURCE, 0, ".jpg"},
        {"http://a.b.c/X.JPG", 0, "http://a.b.c/X.JPG", URL_KIND_RESOURCE, 0, ".jpg"},
        // The query belongs to the extension, which then matches nothing.
        {"http://a.b.c/x.jpg?y=1", 0, "http://a.b.c/x.jpg?y=1", URL_KIND_PAGE, URL_TYPE_NONE,
         ".jpg?y=1"},
        // A "/" does not end the extension: the host's last dot counts.
        {"http://a.b.c/", 0, "http://a.b.c/", URL_KIND_PAGE, URL_TYPE_NONE, ".c/"},
        {"http://a.b.c/page", 0, "http://a.b.c/page", URL_KIND_PAGE, URL_TYPE_NONE, ".c/page"},
        {"http://host/x", 0, "http://host/x", URL_KIND_OTHER, URL_TYPE_NONE, ""},
        // Two characters are too short to be looked at, and keep their case.
        {"http://a.b.c/x.c", 0, "http://a.b.c/x.c", URL_KIND_OTHER, URL_TYPE_NONE, ".c"},
        {"http://a.b.c/x.C", 0, "http://a.b.c/x.C", URL_KIND_OTHER, URL_TYPE_NONE, ".C"},
        {"http://a.b.c/x.js", 0, "http://a.b.c/x.js", URL_KIND_PAGE, URL_TYPE_NONE, ".js"},
        {"http://a.b.c/x.CSS", 0, "http://a.b.c/x.CSS", URL_KIND_PAGE, URL_TYPE_NONE, ".css"},
        // A space or a backslash after the last dot cancels the extension.
        {"http://a.b.c/my file", 0, "http://a.b.c/my file", URL_KIND_OTHER, URL_TYPE_NONE, ""},
        {"http://a.b.c/x.jpg\\y", 0, "http://a.b.c/x.jpg\\y", URL_KIND_OTHER, URL_TYPE_NONE, ""},
        // Nothing depends on the scheme.
        {"https://a.b.c/x.PNG", 0, "https://a.b.c/x.PNG", URL_KIND_RESOURCE, 2, ".png"},
        {"https://a.b.c/", 0, "https://a.b.c/", URL_KIND_PAGE, URL_TYPE_NONE, ".c/"},
        // Without a host only a listed extension decides.
        {"index.html", 0, "index.html", URL_KIND_PAGE, URL_TYPE_NONE, ".html"},
        {"pic.gif", 0, "pic.gif", URL_KIND_RESOURCE, 1, ".gif"},
        {"notes.doc", 0, "notes.doc", URL_KIND_OTHER, URL_TYPE_NONE, ".doc"},
        // Depth bytes 1..6 are taken off the line; other bytes are text.
        {withByte(1, page), 1, page, URL_KIND_PAGE, URL_TYPE_NONE, ".html"},
        {withByte(3, jpg), 3, jpg, URL_KIND_RESOURCE, 0, ".jpg"},
        {withByte(6, page), 6, page, URL_KIND_PAGE, URL_TYPE_NONE, ".html"},
        {withByte(7, page), 0, withByte(7, page), URL_KIND_PAGE, URL_TYPE_NONE, ".html"},
        {withByte(0, jpg), 0, withByte(0, jpg), URL_KIND_RESOURCE, 0, ".jpg"},
        {withByte(1, ""), 1, "", URL_KIND_OTHER, URL_TYPE_NONE, ""},
        {"", 0, "", URL_KIND_OTHER, URL_TYPE_NONE, ""},
    };
    for (const LineRow& row : rows) {
        const URL_RECORD record = parseUrlLine(row.line);
        SCOPED_TRACE(::testing::PrintToString(row.line));
        EXPECT_EQ(record.depth, row.depth);
        EXPECT_EQ(record.text, row.text);
        EXPECT_EQ(record.kind, row.kind);
        EXPECT_EQ(record.typeCode, row.typeCode);
        EXPECT_EQ(record.extension, row.extension);
        EXPECT_TRUE(record.localPath.empty());
    }
}

// Codes that share a value, the longer and the two-letter names, and the
// ends of the table.
TEST(ParseUrlLine, ResourceTypeCodes) {
    struct Row {
        std::string extension;
        int32_t code;
    };
    for (const Row& row : std::vector<Row>{{"txt", 6},
                                           {"ico", 1},
                                           {"jpeg", 4},
                                           {"jfif", 5},
                                           {"bmp", 3},
                                           {"rar", 7},
                                           {"wmv", 10},
                                           {"rm", 11},
                                           {"swf", 12},
                                           {"chm", 14}}) {
        const URL_RECORD record = parseUrlLine("http://a.b.c/f." + row.extension);
        EXPECT_EQ(record.kind, URL_KIND_RESOURCE) << row.extension;
        EXPECT_EQ(record.typeCode, row.code) << row.extension;
    }
}

// A line written with urlLine reads back with its depth and text; a depth
// beyond the deepest level is written as the deepest level.
TEST(UrlLine, ReadsBackWithItsDepth) {
    const std::string url = "http://a.b.c/p.html";
    const std::vector<std::pair<uint8_t, uint8_t>> depths = {{0, 0}, {1, 1}, {6, 6}, {9, 6}};
    for (const auto& [written, read] : depths) {
        const std::string line = urlLine(url, written);
        EXPECT_EQ(line.size(), url.size() + (written > 0 ? 1 : 0)) << int(written);
        const URL_RECORD record = parseUrlLine(line);
        EXPECT_EQ(record.depth, read) << int(written);
        EXPECT_EQ(record.text, url) << int(written);
    }
    EXPECT_EQ(urlLine("http://a.b.c/", 1), std::string("\x01http://a.b.c/"));
}

// A record reused for another URL must not keep the old classification.
TEST(Classify, ReplacesAnEarlierClassification) {
    URL_RECORD record = parseUrlLine("http://a.b.c/x.pdf");
    ASSERT_EQ(record.kind, URL_KIND_RESOURCE);
    ASSERT_EQ(record.typeCode, 13);
    record.text = "http://host/x";
    classify(record);
    EXPECT_EQ(record.kind, URL_KIND_OTHER);
    EXPECT_EQ(record.typeCode, URL_TYPE_NONE);
    EXPECT_EQ(record.extension, "");
}

TEST(HostLabels, TopLevelDomainFirst) {
    using Labels = std::vector<std::string>;
    struct Row {
        std::string url;
        Labels labels;
    };
    const std::vector<Row> rows = {
        {"http://a.b.c/x.jpg", {"c", "b", "a"}},
        {"https://a.b.c/", {"c", "b", "a"}},
        {"http://WWW.Example.COM/Path", {"com", "example", "www"}},
        {"http://user:pw@a.b:8080/p", {"b", "a"}},
        {"http://host/x", {"host"}},
        {"http://a.b./", {"b", "a"}},
        {"http://a..b/", {"a"}},
        {"http://.a.b/", {}},
        {"a.b.c/x", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hostLabels(row.url), row.labels) << row.url;
    }
}

} // namespace
} // namespace lumetta

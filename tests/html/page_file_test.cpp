#include "html/page_file.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

using testing::TestTempFolder;

TEST(RegisteredContentType, ReadsTheSystemTable) {
    EXPECT_EQ(RegisteredContentType(".htm"), "text/html");
    EXPECT_EQ(RegisteredContentType("HTML"), "text/html");
    EXPECT_EQ(RegisteredContentType(".shtml"), "text/html");
    EXPECT_EQ(RegisteredContentType(".CSS"), "text/css");
    EXPECT_EQ(RegisteredContentType(".png"), "image/png");
    EXPECT_EQ(RegisteredContentType(".no-such-extension"), "");
}

TEST(IsPageFile, ByContentTypeExtensionOrHtmlTag) {
    TestTempFolder temp;
    struct Case {
        const char* name;
        std::string content;
        bool page;
    };
    const Case cases[] = {
        {"empty.htm", "", true},
        {"upper.HTML", "x", true},
        {"x.shtml", "", true},
        {"script.php", "", true},
        {"Script.PHP", "", true},
        {"app.aspx", "", true},
        {"noext", "<!doctype x><HTML><body>", true},
        {"data.txt", "  <html>", true},
        {"late.dat", std::string(600, ' ') + "<html>", false},
        {"edge.dat", std::string(505, ' ') + "<html>", true},
        {"empty.dat", "", false},
        {"picture.png", "\x89PNG", false},
    };
    for (const Case& c : cases) {
        std::ofstream(temp.path() / c.name, std::ios::binary) << c.content;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(IsPageFile((temp.path() / c.name).string()), c.page) << c.name;
    }
    EXPECT_FALSE(IsPageFile(""));
    EXPECT_FALSE(IsPageFile((temp.path() / "missing.htm").string()));
    std::filesystem::create_directory(temp.path() / "folder.htm");
    EXPECT_FALSE(IsPageFile((temp.path() / "folder.htm").string()));
}

} // namespace
} // namespace lumetta

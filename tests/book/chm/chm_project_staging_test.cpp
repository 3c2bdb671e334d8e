/*
 * Checks how a book project is turned into one that chmcmd can compile from inside the project
 * folder. Paths are first made relative to that folder, then the same rule is applied to the Local
 * values of a sitemap and to the lines of the project. Paths that cannot be listed go to an output
 * list instead of vanishing silently. The last tests read the result back with the project reader,
 * so that both sides agree on where a section ends.
 */
#include "book/chm/chm_project_staging.h"

#include "book/chm/chm_project_file.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

TEST(ChmProjectStaging, PathsRelativeToTheProjectFolder) {
    struct Case {
        const char* path;
        std::optional<std::string> relative;
    };
    // Paths are compared after "." and ".." and doubled slashes are resolved:
    // "/p/src/host/../b.html" gives "b.html", but "/p/src/../a.html" leaves the folder and gives
    // nullopt. The folder itself and an empty path name no file, so they give nullopt too. A path
    // that is already relative is cleaned the same way.
    const Case cases[] = {
        {"/p/src/host/a.html", "host/a.html"},
        {"/p/src//host/./a.html", "host/a.html"},
        {"/p/src/host/../b.html", "b.html"},
        {"/p/src/a b#c.html", "a b#c.html"},
        {"/p/srcx/a.html", std::nullopt}, // a sibling with the folder's name as prefix
        {"/p/src/../a.html", std::nullopt},
        {"/p/src", std::nullopt},
        {"/other/a.html", std::nullopt},
        {"host/a.html", "host/a.html"},
        {"./host//a.html", "host/a.html"},
        {"../a.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The folder must mean the same with and without its trailing slash.
        EXPECT_EQ(ProjectRelativePath(c.path, "/p/src/"), c.relative) << c.path;
        EXPECT_EQ(ProjectRelativePath(c.path, "/p/src"), c.relative) << c.path;
    }
}

TEST(ChmProjectStaging, LocalValuesBecomeRelative) {
    const std::string sitemap =
        "<UL><LI> <OBJECT type=\"text/sitemap\">\r\n"
        " <param name=\"Name\" value=\"/p/src/a.html\">\r\n"
        " <param name=\"Local\" value=\"/p/src/host/a.html\">\r\n</OBJECT>\r\n"
        "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        "<PARAM NAME=\"local\" VALUE=\"/p/src/x > y.html\"></OBJECT>"
        "<param name=\"Local\" value=\"/elsewhere/b.html\">"
        "<param name=\"Local\" value=\"http://host/c.html\"></UL>";
    std::vector<std::string> locals;
    // The Name value stays as it is although it looks like a path in the folder, because only
    // Local values are links. The ">" inside the quoted "x > y.html" must not end the tag. Links
    // outside the folder and URLs stay unchanged and are not added to locals.
    EXPECT_EQ(RelativeSitemap(sitemap, "/p/src", locals),
              "<UL><LI> <OBJECT type=\"text/sitemap\">\r\n"
              " <param name=\"Name\" value=\"/p/src/a.html\">\r\n"
              " <param name=\"Local\" value=\"host/a.html\">\r\n</OBJECT>\r\n"
              "<LI> <OBJECT type=\"text/sitemap\">\r\n"
              "<PARAM NAME=\"local\" VALUE=\"x > y.html\"></OBJECT>"
              "<param name=\"Local\" value=\"/elsewhere/b.html\">"
              "<param name=\"Local\" value=\"http://host/c.html\"></UL>");
    EXPECT_EQ(locals, (std::vector<std::string>{"host/a.html", "x > y.html"}));
}

// The project as the writer makes it, and as chmcmd must see it.
TEST(ChmProjectStaging, ProjectNamesStagedFilesAndRelativePaths) {
    const std::string project =
        "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=site.chm\r\n"
        "Contents file=~temp0.hhc\r\nDefault Window=winmy\r\n"
        "Default topic=/p/src/host/index.html\r\nDisplay compile progress=Yes\r\n"
        "Index file=~temp0.hhk\r\nLanguage=0x409\r\nTitle=Powered By Lumetta-X\r\n[WINDOWS]\r\n"
        "winmy=,\"~temp0.hhc\",\"~temp0.hhk\",\"/p/src/host/index.html\","
        "\"/p/src/host/index.html\",,,,,0x2120,,0x106e,,0x10c30000,0x22000,,,,,0\r\n\r\n\r\n"
        "[FILES]\r\n/p/src/host/index.html\r\n/p/src/host/a.html\r\n\r\n/q/outside.html\r\n"
        "/p/src/host/a.html\r\n";
    const ChmcmdStagedNames staged{"~chmcmd0.hhc", "~chmcmd0.hhk", "~chmcmd0.chm"};
    std::vector<std::string> leftOut;
    // The blank line and the second a.html under [FILES] are dropped. Of the two added files
    // host/a.html is already listed, so just host/img/logo.gif is appended. The temporary names
    // are replaced in the [WINDOWS] line as well as in the options, or the window would still
    // point at the old files.
    EXPECT_EQ(RewriteProjectForChmcmd(project, "/p/src", staged,
                                      {"host/a.html", "host/img/logo.gif"}, leftOut),
              "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=~chmcmd0.chm\r\n"
              "Contents file=~chmcmd0.hhc\r\nDefault Window=winmy\r\n"
              "Default topic=host/index.html\r\nDisplay compile progress=Yes\r\n"
              "Index file=~chmcmd0.hhk\r\nLanguage=0x409\r\nTitle=Powered By Lumetta-X\r\n"
              "[WINDOWS]\r\n"
              "winmy=,\"~chmcmd0.hhc\",\"~chmcmd0.hhk\",\"host/index.html\","
              "\"host/index.html\",,,,,0x2120,,0x106e,,0x10c30000,0x22000,,,,,0\r\n\r\n\r\n"
              "[FILES]\r\nhost/index.html\r\nhost/a.html\r\nhost/img/logo.gif\r\n");
    EXPECT_EQ(leftOut, std::vector<std::string>{"/q/outside.html"});
}

TEST(ChmProjectStaging, FilesSectionIsAddedWhenMissing) {
    std::vector<std::string> leftOut;
    // The input has bare LF line ends and the result CRLF. The new [FILES] section goes after the
    // last section, so [MAP] keeps its own line.
    EXPECT_EQ(RewriteProjectForChmcmd("[OPTIONS]\nCompiled file=/p/src/b.chm\n[MAP]\n#define X 1\n",
                                      "/p/src", {"", "", "~chmcmd1.chm"}, {"a.html"}, leftOut),
              "[OPTIONS]\r\nCompiled file=~chmcmd1.chm\r\n[MAP]\r\n#define X 1\r\n"
              "[FILES]\r\na.html\r\n");
    // Keys match whatever their case, blanks around the key and the value are dropped, and an
    // option that is not there reads as empty.
    const ChmProjectOptions options =
        ReadProjectOptions("[OPTIONS]\r\ncompiled FILE = b.chm \r\nDefault topic=t.html\r\n");
    EXPECT_EQ(options.compiledFile, "b.chm");
    EXPECT_EQ(options.defaultTopic, "t.html");
    EXPECT_EQ(options.contentsFile, "");
}

// The staging sees the sections and files the project reader sees: "[]"
// ends the [FILES] section, and so does a header with CRs and blanks after
// it, so the added files land in [FILES] for both readers; CRs after a file
// are not part of its name.
TEST(ChmProjectStaging, SectionsAreTheProjectReadersSections) {
    const struct {
        const char* project;
        const char* staged;
    } cases[] = {
        {"[FILES]\nb.html\n[]\nw=1\n", "[FILES]\r\nb.html\r\na.html\r\n[]\r\nw=1\r\n"},
        {"[files]\nb.html\n[MAP] \r\r\nx\n", "[files]\r\nb.html\r\na.html\r\n[MAP] \r\r\nx\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> leftOut;
        const std::string staged =
            RewriteProjectForChmcmd(c.project, "/p/src", {"", "", "b.chm"}, {"a.html"}, leftOut);
        EXPECT_EQ(staged, c.staged) << c.project;
        // Reading the result back proves more than the text does: had a.html landed after the next
        // header, the reader would not return it as a file.
        EXPECT_EQ(ParseChmProject(staged).files, (std::vector<std::string>{"b.html", "a.html"}))
            << c.project;
    }
}

// A path that reads as a section header once it is made relative would end
// [FILES] for every reader, and one that ends in a blank or tab would lose
// it: they are left out.
TEST(ChmProjectStaging, PathsThatCannotBeListedAsTheyAreAreLeftOut) {
    std::vector<std::string> leftOut;
    // "site/../[OPTIONS]" resolves to "[OPTIONS]" and "g/\t/" to a name ending in a tab, so the
    // check has to be made on the relative path. The added files pass the same check. leftOut
    // keeps the paths as they were given, project lines before added files.
    const std::string staged =
        RewriteProjectForChmcmd("[FILES]\nsite/../[OPTIONS]\ng/\t/\nb.html\n", "/p/src",
                                {"", "", "b.chm"}, {"[MAP]", "c.html "}, leftOut);
    EXPECT_EQ(staged, "[FILES]\r\nb.html\r\n");
    EXPECT_EQ(leftOut,
              (std::vector<std::string>{"site/../[OPTIONS]", "g/\t/", "[MAP]", "c.html "}));
}

} // namespace
} // namespace lumetta

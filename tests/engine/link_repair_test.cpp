#include "engine/link_repair.h"

#include "html/default_page_names.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(LinkedLocalName, ResolvesRelativeLocalLinksOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"./b.htm", "host/a/b.htm"},
        {"../c/d.htm#part", "host/c/d.htm"},
        {"./%D1%84.html", "host/a/\xD1\x84.html"},
        {"./my%20page~0a1b2c3d.htm?x", "host/a/my page~0a1b2c3d.htm"},
        {"../../other/x.htm", "other/x.htm"},
        {"../../../x.htm", ""}, // leaves the mirror
        {"http://host/a/b.htm", ""},
        {"file:///etc/passwd", ""},
        {"/abs.htm", ""},
        {"#top", ""},
        {"", ""},
    };
    for (const auto& [value, name] : cases) {
        EXPECT_EQ(LinkedLocalName("host/a/p.htm", value), name) << value;
    }
}

TEST(RemoveEmptyFolders, RemovesEmptyChainsAndKeepsTheRest) {
    testing::TestTempFolder temp;
    const fs::path root = temp.path() / "src";
    fs::create_directories(root / "a/b/c");
    fs::create_directories(root / "empty");
    writeFile(root / "kept/x/file.htm", "x");
    fs::create_directories(root / "kept/x/y");
    // A link to a folder is an entry of its own, never followed: its folder
    // keeps it, and the empty folders it points into go.
    fs::create_directories(root / "linked/target");
    fs::create_directories(root / "links");
    fs::create_directory_symlink(root / "linked/target", root / "links/to-target");
    EXPECT_EQ(RemoveEmptyFolders(root.string()), 7u);
    EXPECT_TRUE(fs::is_symlink(root / "links/to-target"));
    EXPECT_FALSE(fs::exists(root / "linked"));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_FALSE(fs::exists(root / "empty"));
    EXPECT_FALSE(fs::exists(root / "kept/x/y"));
    EXPECT_TRUE(fs::exists(root / "kept/x/file.htm"));
    EXPECT_TRUE(fs::exists(root));

    const fs::path bare = temp.path() / "bare";
    fs::create_directories(bare);
    EXPECT_EQ(RemoveEmptyFolders(bare.string()), 0u) << "the root itself stays";
    EXPECT_TRUE(fs::exists(bare));
    EXPECT_EQ(RemoveEmptyFolders((temp.path() / "none").string()), 0u);
}

// Links to targets whose files never came go back to the web with their
// fragment; links to files that came, and pages that only link to those,
// are left alone.
TEST(LinkRepair, MissingTargetsBecomeAbsoluteAgain) {
    ReplaceDefaultPageNames();
    testing::TestTempFolder temp;
    const NamingContext naming{(temp.path() / "site_WEB_SRC").string()};
    auto file = [&](const std::string& url) {
        return fs::path(LocalPathForUrl(naming, FoldQuery(url)));
    };
    const std::string came = "http://host/a/came.htm";
    const std::string gone = "http://host/a/gone.htm";
    const std::string queued = "http://host/b/%D1%84.htm?x=1";
    const std::string pageA = file("http://host/a/p.htm").string();
    const std::string pageB = file("http://host/b/q.htm").string();
    writeFile(pageA, R"(<a href="./came.htm#s">1</a><a href='./gone.htm#it&#39;s'>2</a>)"
                     R"(<img src="./gone.htm"><a href="../b/x_1%D1%84.htm">3</a>)");
    writeFile(pageB, R"(<a href="../a/came.htm">1</a>)");
    const std::string pageBBefore = readFile(pageB);
    fs::create_directories(file(gone).parent_path() / "left-empty");

    LinkRepair repair;
    repair.beginPage(pageA);
    for (const std::string& url : {came, gone, gone, queued}) {
        repair.localLink(naming, url, {});
    }
    repair.endPage();
    repair.beginPage(pageB);
    repair.localLink(naming, came, {});
    repair.endPage();
    // The one target that came, after the pages were rewritten.
    writeFile(file(came), "x");

    const LinkRepairResult result = repair.repair(naming);
    EXPECT_EQ(result.missingTargets, 2u);
    EXPECT_EQ(result.pagesRepaired, 1u);
    EXPECT_EQ(result.linksRepaired, 3u);
    EXPECT_EQ(result.foldersRemoved, 1u);
    EXPECT_EQ(readFile(pageA),
              R"(<a href="./came.htm#s">1</a><a href='http://host/a/gone.htm#it&#39;s'>2</a>)"
              R"(<img src="http://host/a/gone.htm"><a href="http://host/b/%D1%84.htm?x=1">3</a>)");
    EXPECT_EQ(readFile(pageB), pageBBefore);
    // A second run finds nothing more to do.
    EXPECT_EQ(repair.repair(naming).linksRepaired, 0u);
}

// More pages than one batch holds, some recorded twice (a page processed
// again): every page is repaired exactly once and counted once.
TEST(LinkRepair, ManyPagesAreEachRepairedOnce) {
    ReplaceDefaultPageNames();
    testing::TestTempFolder temp;
    const NamingContext naming{(temp.path() / "site_WEB_SRC").string()};
    const std::string gone = "http://host/gone.htm";
    const std::size_t count = REPAIR_BATCH_PAGES * 2 + 17;
    std::vector<std::string> pages;
    LinkRepair repair;
    for (std::size_t i = 0; i < count; ++i) {
        pages.push_back(
            LocalPathForUrl(naming, FoldQuery("http://host/p" + std::to_string(i) + ".htm")));
        writeFile(pages.back(), "<a href=\"./gone.htm#x\">gone</a><p>" + std::to_string(i));
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (int twice = 0; twice < (i % 100 == 0 ? 2 : 1); ++twice) {
            repair.beginPage(pages[i]);
            repair.localLink(naming, gone, {});
            repair.endPage();
        }
    }
    const LinkRepairResult result = repair.repair(naming);
    EXPECT_EQ(result.missingTargets, 1u);
    EXPECT_EQ(result.pagesRepaired, count);
    EXPECT_EQ(result.linksRepaired, count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(readFile(pages[i]),
                  "<a href=\"http://host/gone.htm#x\">gone</a><p>" + std::to_string(i))
            << pages[i];
    }
}

// A target whose file exists while a worker is still writing it counts as
// missing until the end: the transfer may still fail.
TEST(LinkRepair, FilesInFlightAreRecorded) {
    ReplaceDefaultPageNames();
    testing::TestTempFolder temp;
    const NamingContext naming{(temp.path() / "site_WEB_SRC").string()};
    const std::string target = "http://host/big.zip";
    const fs::path targetFile = LocalPathForUrl(naming, target);
    const fs::path page = LocalPathForUrl(naming, "http://host/p.htm");
    writeFile(page, R"(<a href="./big.zip">z</a>)");
    writeFile(targetFile, "partial");

    LinkRepair repair;
    repair.beginPage(page.string());
    repair.localLink(naming, target, [&](const std::string& path) { return path == targetFile; });
    repair.endPage();
    fs::remove(targetFile); // the transfer failed
    EXPECT_EQ(repair.repair(naming).linksRepaired, 1u);
    EXPECT_EQ(readFile(page), R"(<a href="http://host/big.zip">z</a>)");
}

// A mirror's source folder and a state folder for kept records, in a
// temporary folder, with fresh default page names.
struct KeptRecordsSite {
    KeptRecordsSite() {
        ReplaceDefaultPageNames();
        fs::create_directories(state);
    }
    fs::path file(const std::string& url) const {
        return fs::path(LocalPathForUrl(naming, FoldQuery(url)));
    }
    testing::TestTempFolder temp;
    const NamingContext naming{(temp.path() / "site_WEB_SRC").string()};
    const fs::path state = temp.path() / "state";
};

// Records kept in a state folder outlive the object: a later run (a new
// object over the same folder) that fetched what the first one missed makes
// the links the first repair turned into URLs local again, fragment and
// quote kept, and leaves those to files still missing as they are.
TEST(LinkRepair, KeptRecordsMakeLinksLocalAgainOnceTheirFilesCame) {
    const KeptRecordsSite site;
    const NamingContext& naming = site.naming;
    const fs::path& state = site.state;
    auto file = [&site](const std::string& url) { return site.file(url); };
    const std::string later = "http://host/b/later.htm?a=1&b=2";
    const std::string never = "http://host/b/never.htm";
    const std::string quoted = "http://host/b/it's.htm";
    const fs::path page = file("http://host/a/p.htm");
    const std::string laterLink =
        EncodeLocalLink(file(later).lexically_relative(page.parent_path()).generic_string());
    const std::string laterName =
        file(later).lexically_relative(naming.sourceFolder).generic_string();
    const std::string quotedLink =
        EncodeLocalLink(file(quoted).lexically_relative(page.parent_path()).generic_string());
    const std::string quotedName =
        file(quoted).lexically_relative(naming.sourceFolder).generic_string();
    writeFile(page, "<a href=\"" + laterLink + "#top\">1</a><img src='../b/never.htm'><a href=" +
                        laterLink + ">2</a><a href='" + quotedLink + "#x'>3</a>");
    {
        LinkRepair first;
        ASSERT_TRUE(first.keepIn(state.string()));
        first.beginPage(page.string());
        first.localLink(naming, later, {});
        first.localLink(naming, never, {});
        first.localLink(naming, quoted, {});
        first.endPage();
        EXPECT_EQ(first.repair(naming).linksRepaired, 4u);
    }
    EXPECT_EQ(readFile(page), R"(<a href="http://host/b/later.htm?a=1&amp;b=2#top">1</a>)"
                              R"(<img src='http://host/b/never.htm'>)"
                              R"(<a href="http://host/b/later.htm?a=1&amp;b=2">2</a>)"
                              R"(<a href='http://host/b/it&#39;s.htm#x'>3</a>)");
    writeFile(file(later), "came");
    writeFile(file(quoted), "came");

    LinkRepair second;
    ASSERT_TRUE(second.keepIn(state.string()));
    const LinkRepairResult result = second.repair(naming);
    EXPECT_EQ(result.linksLocalised, 3u);
    EXPECT_EQ(result.linksRepaired, 0u);
    const std::string repaired = readFile(page);
    EXPECT_NE(repaired.find("src='http://host/b/never.htm'"), std::string::npos) << repaired;
    // The links to the files that came reach them again, fragments kept.
    EXPECT_NE(repaired.find("#top\">1</a>"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("#x'>3</a>"), std::string::npos) << repaired;
    std::vector<std::string> reached;
    for (std::size_t at = repaired.find("href="); at != std::string::npos;
         at = repaired.find("href=", at + 1)) {
        std::string value = repaired.substr(at + 5, repaired.find('>', at) - at - 5);
        if (value.front() == '"' || value.front() == '\'') {
            value = value.substr(1, value.size() - 2);
        }
        reached.push_back(LinkedLocalName("host/a/p.htm", value));
    }
    EXPECT_EQ(reached, (std::vector<std::string>{laterName, laterName, quotedName})) << repaired;
    // The file still missing stays listed: a third run with it there too
    // makes that link local as well.
    writeFile(file(never), "came too");
    LinkRepair third;
    ASSERT_TRUE(third.keepIn(state.string()));
    EXPECT_EQ(third.repair(naming).linksLocalised, 1u);
    EXPECT_EQ(readFile(page).find("http://"), std::string::npos) << readFile(page);
}

// A link written absolute at once (its URL given up) leaves its page to the
// repair untouched; with kept records the page is listed like one whose link
// a repair made absolute, so a later run's repair makes it local once the
// file has come. With temporary records nothing is recorded for it.
TEST(LinkRepair, LinksWrittenAbsoluteAtOnceAreLocalisedLaterWithKeptRecords) {
    const KeptRecordsSite site;
    const NamingContext& naming = site.naming;
    const fs::path& state = site.state;
    auto file = [&site](const std::string& url) { return site.file(url); };
    const std::string gone = "http://host/b/gone.htm";
    const std::string missing = "http://host/b/missing.htm";
    const fs::path page = file("http://host/a/p.htm");
    const std::string written = "<a href=\"" + gone + "#top\">1</a><a href=\"" + gone +
                                "\">2</a><a href=\"../b/missing.htm\">3</a>";
    writeFile(page, written);
    {
        LinkRepair temporary;
        temporary.beginPage(page.string());
        temporary.absoluteLink(naming, gone);
        temporary.endPage();
        EXPECT_EQ(temporary.repair(naming).missingTargets, 0u);
    }
    {
        LinkRepair first;
        ASSERT_TRUE(first.keepIn(state.string()));
        first.beginPage(page.string());
        first.absoluteLink(naming, gone);
        first.absoluteLink(naming, gone);
        first.localLink(naming, missing, {});
        first.endPage();
        const LinkRepairResult result = first.repair(naming);
        EXPECT_EQ(result.missingTargets, 2u);
        EXPECT_EQ(result.linksRepaired, 1u); // the local link only
    }
    const std::string repaired = readFile(page);
    EXPECT_EQ(repaired, "<a href=\"" + gone + "#top\">1</a><a href=\"" + gone +
                            "\">2</a><a href=\"" + missing + "\">3</a>");
    writeFile(file(gone), "came");
    LinkRepair second;
    ASSERT_TRUE(second.keepIn(state.string()));
    EXPECT_EQ(second.repair(naming).linksLocalised, 2u);
    const std::string localised = readFile(page);
    EXPECT_EQ(localised.find(gone), std::string::npos) << localised;
    EXPECT_NE(localised.find("href=\"../b/gone.htm#top\""), std::string::npos) << localised;
    EXPECT_NE(localised.find(missing), std::string::npos) << localised;
}

} // namespace
} // namespace lumetta

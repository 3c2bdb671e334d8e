#include "engine/scope_rules.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestTempFolder;
using Lines = std::vector<std::string>;

std::string withDepth(unsigned char depth, const std::string& url) {
    return std::string(1, static_cast<char>(depth)) + url;
}

// ---------------------------------------------------------------------------
// admitType

constexpr int ALWAYS = -1;
constexpr int NEVER = -2;

struct TypeRow {
    int32_t typeCode;
    int flag; // the DOWN_TYPES element that must be 1, ALWAYS or NEVER
};

TEST(AdmitType, EachTypeCodeFollowsItsOwnFlagOnly) {
    const std::vector<TypeRow> rows = {
        {0, 1},      {1, 1},      {2, 1},          {3, 1},
        {4, 1},      {5, 1},      {6, ALWAYS},     {7, 2},
        {8, 3},      {9, 3},      {10, 3},         {11, 3},
        {12, 4},     {13, 5},     {14, 6},         {URL_TYPE_NONE, ALWAYS},
        {15, NEVER}, {-1, NEVER}, {0x2000, NEVER}, {0x4000, NEVER},
    };
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.typeCode);
        DownloadOptions none;
        none.DOWN_TYPES.fill(0);
        DownloadOptions all;
        all.DOWN_TYPES.fill(1);
        EXPECT_EQ(admitType(none, row.typeCode), row.flag == ALWAYS);
        EXPECT_EQ(admitType(all, row.typeCode), row.flag != NEVER);
        if (row.flag < 0) {
            continue;
        }
        DownloadOptions onlyOwn = none;
        onlyOwn.DOWN_TYPES[static_cast<std::size_t>(row.flag)] = 1;
        DownloadOptions allButOwn = all;
        allButOwn.DOWN_TYPES[static_cast<std::size_t>(row.flag)] = 0;
        EXPECT_TRUE(admitType(onlyOwn, row.typeCode));
        EXPECT_FALSE(admitType(allButOwn, row.typeCode));
    }
}

// ---------------------------------------------------------------------------
// sameHost, sameSite

struct HostRow {
    const char* root;
    const char* link;
    bool host;
    bool site;
};

TEST(SameHostSameSite, CompareHostLabelsFromTheTopLevelDomain) {
    const std::vector<HostRow> rows = {
        {"http://b.c/", "http://a.b.c/x.htm", true, false},
        {"http://a.b.c/", "http://d.b.c/", false, true},
        {"http://a.b.c/", "http://b.c/", false, false},
        {"http://a.b.c/", "http://e.d.b.c/", false, false},
        {"http://a.b.c/", "http://x.a.b.c/", true, false},
        {"http://a.b.c/", "http://a.b.c/p.htm", true, true},
        {"http://a.b.c/", "http://a.x.c/", false, false},
        {"http://a.b.c/", "http://a.b.d/", false, false},
        {"http://b.c/", "http://b.d/", false, false},
        // Scheme, port and user do not count; host letters are compared
        // without regard to case.
        {"http://a.b.c:8080/", "https://me@d.b.c/", false, true},
        {"http://A.B.C/", "http://a.b.c/", true, true},
        {"http://b.c/", "http://a.B.C/", true, false},
        // Fewer than two labels on either side refuses both comparisons.
        {"http://localhost/", "http://localhost/", false, false},
        {"http://b.c/", "http://localhost/", false, false},
        {"http://localhost/", "http://a.localhost/", false, false},
        // No root (collection mode) or no host at all.
        {"", "http://a.b.c/", false, false},
        {"http://a.b.c/", "not a url", false, false},
        {"http://a.b.c/", "mailto:me@a.b.c", false, false},
    };
    for (const HostRow& row : rows) {
        SCOPED_TRACE(std::string(row.root) + " / " + row.link);
        EXPECT_EQ(sameHost(row.root, row.link), row.host);
        EXPECT_EQ(sameSite(row.root, row.link), row.site);
    }
}

// ---------------------------------------------------------------------------
// queueFoundLinks, queueLinksOfPage

// Queue files live in a private temporary folder, local files in another
// private folder that stands for the source folder.
class ScopeQueueTest : public ::testing::Test {
protected:
    ScopeQueueTest() : tmpdir_("TMPDIR", queueFolder_.str()) {
        naming_.sourceFolder = source_.str();
    }

    // A session's pair of queues.
    struct Queues {
        CBufferFile pages;
        CBufferFile resources;
    };

    void SetUp() override {
        ASSERT_TRUE(queues_.pages.create());
        ASSERT_TRUE(queues_.resources.create());
    }

    LinkQueues linkQueues(Queues& queues) {
        auto stopped = [this] { return stopAfter_ >= 0 && stopChecks_++ >= stopAfter_; };
        return LinkQueues{options_, rootUrl_, naming_, queues.pages, queues.resources, stopped};
    }
    LinkQueues linkQueues() { return linkQueues(queues_); }

    // Every entry appended since the last drain, depth bytes included.
    static Lines drain(CBufferFile& file) {
        Lines lines;
        std::string line;
        while (!file.isExhausted()) {
            if (!file.readNext(line)) {
                ADD_FAILURE() << "readNext failed before the queue was exhausted";
                break;
            }
            lines.push_back(line);
        }
        return lines;
    }

    // Creates a file at `relative` inside the source folder.
    void createLocalFile(const std::string& relative) {
        const fs::path path = source_.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    TestTempFolder queueFolder_;
    TestTempFolder source_;
    ScopedEnv tmpdir_;
    DownloadOptions options_;
    NamingContext naming_;
    std::string rootUrl_ = "http://a.b.c/";
    int stopAfter_ = -1; // the number of entries let through before a stop; -1 never
    int stopChecks_ = 0;
    Queues queues_;
};

// Links found in a page of the host a.b.c; pages carry their depth byte.
const std::string HOST = withDepth(2, "http://a.b.c/p.htm");
const std::string SITE = withDepth(2, "http://d.b.c/q.htm");       // same site, other host
const std::string PARENT = withDepth(2, "http://b.c/r.htm");       // the host above
const std::string SUB = withDepth(2, "http://x.a.b.c/News/s.htm"); // a host below
const std::string OTHER = withDepth(2, "http://a.b.c/x.c");        // kind other
const std::string IMAGE = "http://e.f.g/i.png";                    // a resource elsewhere

struct ModeRow {
    const char* name;
    int32_t mode;
    int32_t kinds;
    std::string root;
    std::string phrase;
    Lines pages;
    Lines resources;
};

TEST_F(ScopeQueueTest, ModesChooseTheQueueAndKeepDepthBytes) {
    const Lines found = {HOST, SITE, PARENT, SUB, OTHER, IMAGE};
    const int32_t BOTH = FOLLOW_PAGES_AND_RESOURCES;
    const std::vector<ModeRow> rows = {
        {"all links", 1, BOTH, "http://a.b.c/", "", {HOST, SITE, PARENT, SUB}, {IMAGE}},
        {"all links, resources only", 1, FOLLOW_RESOURCES_ONLY, "http://a.b.c/", "", {}, {IMAGE}},
        {"host a.b.c", 2, BOTH, "http://a.b.c/", "", {HOST, SUB, OTHER}, {IMAGE}},
        {"host b.c", 2, BOTH, "http://b.c/", "", {HOST, SITE, PARENT, SUB, OTHER}, {IMAGE}},
        // Modes 2..4 do not look at the kinds to follow.
        {"host a.b.c, no kinds", 2, 0, "http://a.b.c/", "", {HOST, SUB, OTHER}, {IMAGE}},
        {"host without root", 2, BOTH, "", "", {}, {IMAGE}},
        {"site a.b.c", 3, BOTH, "http://a.b.c/", "", {HOST, SITE, OTHER}, {IMAGE}},
        {"phrase, any case", 4, BOTH, "http://a.b.c/", "nEWs", {SUB}, {IMAGE}},
        {"phrase on any host", 4, BOTH, "", ".htm", {HOST, SITE, PARENT, SUB}, {IMAGE}},
        {"empty phrase", 4, BOTH, "http://a.b.c/", "", {}, {IMAGE}},
        {"mode 0", 0, BOTH, "http://a.b.c/", "htm", {}, {}},
        {"mode 5", 5, BOTH, "http://a.b.c/", "htm", {}, {}},
    };
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        Queues queues;
        ASSERT_TRUE(queues.pages.create());
        ASSERT_TRUE(queues.resources.create());
        rootUrl_ = row.root;
        options_.URL_PHRASE = row.phrase;
        Lines list = found;
        queueFoundLinks(list, row.mode, row.kinds, linkQueues(queues));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(drain(queues.pages), row.pages);
        EXPECT_EQ(drain(queues.resources), row.resources);
    }
}

TEST_F(ScopeQueueTest, FragmentsTypesAndExistingFilesAreSkipped) {
    options_.DOWN_TYPES.fill(0);
    createLocalFile("a.b.c/have.htm");
    createLocalFile("a.b.c/id_5list.asp"); // the folded name of list.asp?id=5
    fs::create_directories(source_.path() / "a.b.c/folder.htm");
    fs::create_symlink(source_.path() / "nowhere", source_.path() / "a.b.c/dangling.htm");
    Lines list = {
        withDepth(1, "http://a.b.c/page.htm#top"),
        withDepth(1, "http://a.b.c/#"),
        "http://a.b.c/readme.txt",
        "http://a.b.c/x.jpg",
        "http://a.b.c/favicon.ico",
        "http://a.b.c/a.zip",
        withDepth(1, "http://a.b.c/have.htm"),
        withDepth(1, "http://A.B.C/have.htm"), // the host folder is lower-case
        withDepth(1, "http://a.b.c/list.asp?id=5"),
        withDepth(1, "http://a.b.c/list.asp?id=6"),
        withDepth(1, "http://a.b.c/folder.htm"),
        withDepth(1, "http://a.b.c/dangling.htm"),
        withDepth(1, "http://a.b.c/new.htm"),
    };
    queueFoundLinks(list, 1, FOLLOW_PAGES_AND_RESOURCES, linkQueues());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(drain(queues_.pages), (Lines{withDepth(1, "http://a.b.c/list.asp?id=6"),
                                           withDepth(1, "http://a.b.c/new.htm")}));
    EXPECT_EQ(drain(queues_.resources), (Lines{"http://a.b.c/readme.txt"}));

    // The same images pass once their flag is set again.
    options_.DOWN_TYPES[1] = 1;
    list = {"http://a.b.c/x.jpg", "http://a.b.c/favicon.ico"};
    queueFoundLinks(list, 1, FOLLOW_PAGES_AND_RESOURCES, linkQueues());
    EXPECT_EQ(drain(queues_.resources), (Lines{"http://a.b.c/x.jpg", "http://a.b.c/favicon.ico"}));
}

TEST_F(ScopeQueueTest, StopDiscardsTheRestOfTheList) {
    const Lines found = {withDepth(1, "http://a.b.c/1.htm"), withDepth(1, "http://a.b.c/2.htm"),
                         "http://a.b.c/3.png"};
    stopAfter_ = 1;
    Lines list = found;
    queueFoundLinks(list, 1, FOLLOW_PAGES_AND_RESOURCES, linkQueues());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(drain(queues_.pages), (Lines{withDepth(1, "http://a.b.c/1.htm")}));
    EXPECT_EQ(drain(queues_.resources), Lines{});

    // Stopped before the first entry: nothing at all.
    stopAfter_ = 0;
    stopChecks_ = 0;
    list = found;
    queueFoundLinks(list, 1, FOLLOW_PAGES_AND_RESOURCES, linkQueues());
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(queues_.pages.isExhausted());
    EXPECT_TRUE(queues_.resources.isExhausted());
}

// A page at the deepest level gives its links the depth byte 7, which a URL
// line cannot carry; queued as 6, the line still parses as depth plus URL.
TEST_F(ScopeQueueTest, DepthBeyondTheLargestIsQueuedAsTheLargest) {
    Lines list = {withDepth(7, "http://a.b.c/deep.htm")};
    queueFoundLinks(list, 2, FOLLOW_PAGES_AND_RESOURCES, linkQueues());
    const Lines pages = drain(queues_.pages);
    ASSERT_EQ(pages, (Lines{withDepth(6, "http://a.b.c/deep.htm")}));
    EXPECT_EQ(parseUrlLine(pages[0]).text, "http://a.b.c/deep.htm");
}

TEST_F(ScopeQueueTest, ResourcesOfAPageWithoutPageLinksWaitForTheNextPage) {
    options_.DOWN_LAY = 3;
    options_.ENABLE_EDIT = 1;
    int audits = 0;
    auto audit = [&](Lines&) { ++audits; };
    URL_RECORD page = parseUrlLine(withDepth(1, "http://a.b.c/index.htm"));

    Lines pageLinks;
    Lines resourceLinks = {"http://a.b.c/first.png"};
    queueLinksOfPage(page, 1, FOLLOW_PAGES_AND_RESOURCES, pageLinks, resourceLinks, linkQueues(),
                     audit);
    EXPECT_EQ(audits, 0);
    EXPECT_EQ(resourceLinks, (Lines{"http://a.b.c/first.png"}));
    EXPECT_TRUE(queues_.pages.isExhausted());
    EXPECT_TRUE(queues_.resources.isExhausted());

    pageLinks = {withDepth(2, "http://a.b.c/next.htm")};
    resourceLinks.push_back("http://a.b.c/second.png");
    queueLinksOfPage(page, 1, FOLLOW_PAGES_AND_RESOURCES, pageLinks, resourceLinks, linkQueues(),
                     audit);
    EXPECT_EQ(audits, 1);
    EXPECT_TRUE(pageLinks.empty());
    EXPECT_TRUE(resourceLinks.empty());
    EXPECT_EQ(drain(queues_.pages), (Lines{withDepth(2, "http://a.b.c/next.htm")}));
    EXPECT_EQ(drain(queues_.resources),
              (Lines{"http://a.b.c/first.png", "http://a.b.c/second.png"}));
}

struct AuditRow {
    uint8_t depth;
    int32_t downLay;
    int32_t enableEdit;
    bool audited;
};

TEST_F(ScopeQueueTest, AuditRunsAboveTheDepthLimitWhenEnabledAndItsRemovalsHold) {
    const std::string keep = withDepth(2, "http://a.b.c/keep.htm");
    const std::string drop = withDepth(2, "http://a.b.c/drop.htm");
    const std::vector<AuditRow> rows = {
        {0, 2, 1, true}, {1, 2, 1, true}, {2, 2, 1, false}, {3, 2, 1, false}, {1, 2, 0, false},
    };
    for (const AuditRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << "depth " << int(row.depth) << ", DOWN_LAY "
                                          << row.downLay << ", ENABLE_EDIT " << row.enableEdit);
        options_.DOWN_LAY = row.downLay;
        options_.ENABLE_EDIT = row.enableEdit;
        URL_RECORD page;
        page.depth = row.depth;
        Lines seen;
        auto audit = [&](Lines& links) {
            seen = links;
            std::erase(links, drop);
        };
        Lines pageLinks = {keep, drop};
        Lines resourceLinks = {"http://a.b.c/r.png"};
        queueLinksOfPage(page, 1, FOLLOW_PAGES_AND_RESOURCES, pageLinks, resourceLinks,
                         linkQueues(), audit);
        EXPECT_EQ(seen, row.audited ? (Lines{keep, drop}) : Lines{});
        EXPECT_EQ(drain(queues_.pages), row.audited ? (Lines{keep}) : (Lines{keep, drop}));
        EXPECT_EQ(drain(queues_.resources), (Lines{"http://a.b.c/r.png"}));
    }
}

TEST_F(ScopeQueueTest, AuditCanSwitchItselfOffForTheRestOfTheRun) {
    options_.DOWN_LAY = 3;
    options_.ENABLE_EDIT = 1;
    int audits = 0;
    auto audit = [&](Lines&) {
        ++audits;
        options_.ENABLE_EDIT = 0;
    };
    URL_RECORD page;
    page.depth = 1;
    for (int i = 0; i < 2; ++i) {
        Lines pageLinks = {withDepth(2, "http://a.b.c/p" + std::to_string(i) + ".htm")};
        Lines resourceLinks;
        queueLinksOfPage(page, 1, FOLLOW_PAGES_AND_RESOURCES, pageLinks, resourceLinks,
                         linkQueues(), audit);
    }
    EXPECT_EQ(audits, 1);
    EXPECT_EQ(drain(queues_.pages),
              (Lines{withDepth(2, "http://a.b.c/p0.htm"), withDepth(2, "http://a.b.c/p1.htm")}));
}

TEST_F(ScopeQueueTest, AtTheDepthLimitPagesAreDroppedAndResourcesQueued) {
    options_.DOWN_LAY = 2;
    options_.ENABLE_EDIT = 1;
    bool audited = false;
    URL_RECORD page = parseUrlLine(withDepth(2, "http://a.b.c/deep.htm"));
    Lines pageLinks = {withDepth(3, "http://a.b.c/deeper.htm")};
    Lines resourceLinks = {"http://a.b.c/pic.gif", "http://a.b.c/notes.txt"};
    queueLinksOfPage(page, 1, FOLLOW_RESOURCES_ONLY, pageLinks, resourceLinks, linkQueues(),
                     [&](Lines&) { audited = true; });
    EXPECT_FALSE(audited);
    EXPECT_TRUE(pageLinks.empty());
    EXPECT_TRUE(resourceLinks.empty());
    EXPECT_EQ(queues_.pages.written(), 0);
    EXPECT_EQ(drain(queues_.resources), (Lines{"http://a.b.c/pic.gif", "http://a.b.c/notes.txt"}));
}

} // namespace
} // namespace lumetta

#include "engine/page_link_journal.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

struct Links {
    Lines pages;
    Lines resources;
    bool found = false;
};

Links linksOf(PageLinkJournal& journal, std::string_view page) {
    Links links;
    links.found = journal.linksOf(page, links.pages, links.resources);
    return links;
}

// What one run records, the next run reads: depth bytes and blanks kept,
// the newest record of a page wins, a record cut off by an abrupt end is
// ignored, and pages never recorded have no record.
TEST(PageLinkJournal, RecordsOutliveTheRunAndTornRecordsAreIgnored) {
    testing::TestTempFolder temp;
    const std::string path = (temp.path() / "page-links.data").string();
    {
        PageLinkJournal journal;
        ASSERT_TRUE(journal.open(path));
        EXPECT_FALSE(journal.hadRecords());
        journal.record("host/index.html", {"\x01http://host/a b.html", "\x01http://host/c.html"},
                       {"http://host/logo.png"});
        journal.record("host/c.html", {}, {});
        journal.record("host/index.html", {"\x02http://host/new.html"}, {});
        EXPECT_TRUE(journal.has("host/c.html"));
    }
    // An abrupt end in the middle of a record: its end line never came.
    std::ofstream(path, std::ios::app | std::ios::binary) << "page\thost/torn.html\nLhttp://x";

    PageLinkJournal journal;
    ASSERT_TRUE(journal.open(path));
    EXPECT_TRUE(journal.hadRecords());
    const struct {
        const char* page;
        Links want;
    } rows[] = {
        {"host/index.html", {{"\x02http://host/new.html"}, {}, true}},
        {"host/c.html", {{}, {}, true}},
        {"host/torn.html", {{}, {}, false}},
        {"host/never.html", {{}, {}, false}},
    };
    for (const auto& row : rows) {
        const Links got = linksOf(journal, row.page);
        EXPECT_EQ(got.found, row.want.found) << row.page;
        EXPECT_EQ(got.pages, row.want.pages) << row.page;
        EXPECT_EQ(got.resources, row.want.resources) << row.page;
        EXPECT_EQ(journal.has(row.page), row.want.found) << row.page;
    }
    // A record written after the torn one is read whole.
    journal.record("host/torn.html", {"\x01http://host/d.html"}, {"http://host/e.css"});
    const Links again = linksOf(journal, "host/torn.html");
    EXPECT_TRUE(again.found);
    EXPECT_EQ(again.pages, Lines{"\x01http://host/d.html"});
    EXPECT_EQ(again.resources, Lines{"http://host/e.css"});
    const Links first = linksOf(journal, "host/index.html");
    EXPECT_EQ(first.pages, Lines{"\x02http://host/new.html"});
}

TEST(PageLinkJournal, AJournalThatCannotBeOpenedRecordsNothing) {
    testing::TestTempFolder temp;
    PageLinkJournal journal;
    EXPECT_FALSE(journal.open((temp.path() / "missing-folder" / "page-links.data").string()));
    journal.record("host/a.html", {"\x01http://host/b.html"}, {});
    EXPECT_FALSE(journal.has("host/a.html"));
}

} // namespace
} // namespace lumetta

#include "job/profile_memory.h"
#include "job/url_history.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using Entries = std::vector<std::string>;

MemoryProfile profileWith(std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& values) {
    MemoryProfile profile;
    for (const auto& [name, value] : values) {
        profile.writeText(section, name, value);
    }
    return profile;
}

TEST(UrlHistory, EnteringAUrlAgainMovesItToTheTopAsTyped) {
    const MemoryProfile profile = profileWith(
        "Select Output URL",
        {{"#0", "http://a/"}, {"#1", "http://b/"}, {"#2", "HTTP://B/"}, {"Count", "3"}});
    UrlHistoryList list;
    list.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
    list.loadHistoryList(profile);
    list.addCurrentText("Http://B/");
    // Only the first equal entry goes; a later one stays.
    EXPECT_EQ(list.entries(), (Entries{"Http://B/", "http://a/", "HTTP://B/"}));
    list.addCurrentText("");
    EXPECT_EQ(list.entries(), (Entries{"Http://B/", "http://a/", "HTTP://B/"}));
}

TEST(UrlHistory, SeventeenUrlsKeepTheSixteenNewest) {
    MemoryProfile profile;
    UrlHistoryList list;
    list.setHistorySection(BROWSER_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
    for (int i = 1; i <= 17; ++i) {
        list.addCurrentText("http://site" + std::to_string(i) + "/");
    }
    ASSERT_TRUE(list.saveHistoryList(profile));
    EXPECT_EQ(profile.flushCount(), 1);
    EXPECT_EQ(profile.readText("History\\URLS", "Count"), "16");
    EXPECT_EQ(profile.readText("History\\URLS", "#0"), "http://site17/");
    EXPECT_EQ(profile.readText("History\\URLS", "#15"), "http://site2/");
    EXPECT_EQ(profile.readText("History\\URLS", "#16"), std::nullopt);

    UrlHistoryList back;
    back.setHistorySection(BROWSER_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
    back.loadHistoryList(profile);
    EXPECT_EQ(back.entries(), list.entries());
}

struct LoadCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> stored;
    int32_t maximum;
    Entries expected;
};

TEST(UrlHistory, LoadReadsCountEntriesUpToTheMaximum) {
    const std::vector<LoadCase> cases{
        {"no Count", {{"#0", "a"}}, 16, {}},
        {"Count not a number", {{"#0", "a"}, {"Count", "x"}}, 16, {}},
        {"Count below the values", {{"#0", "a"}, {"#1", "b"}, {"Count", "1"}}, 16, {"a"}},
        {"empty and missing values skipped",
         {{"#0", "a"}, {"#1", ""}, {"#3", "d"}, {"Count", "5"}},
         16,
         {"a", "d"}},
        {"maximum below Count",
         {{"#0", "a"}, {"#1", "b"}, {"#2", "c"}, {"Count", "3"}},
         2,
         {"a", "b"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        UrlHistoryList list;
        list.setHistorySection("S", c.maximum);
        list.appendEntry("left over");
        list.loadHistoryList(profileWith("S", c.stored));
        EXPECT_EQ(list.entries(), c.expected);
    }
}

TEST(UrlHistory, SaveReplacesTheWholeSection) {
    MemoryProfile profile = profileWith(
        "S", {{"#0", "old0"}, {"#1", "old1"}, {"#2", "old2"}, {"stray", "x"}, {"Count", "3"}});
    profile.writeText("S\\below", "k", "v");
    profile.writeText("Other", "#0", "kept");
    UrlHistoryList list;
    list.setHistorySection("S", 16);
    list.addCurrentText("new");
    ASSERT_TRUE(list.saveHistoryList(profile));
    EXPECT_EQ(profile.readText("S", "#0"), "new");
    EXPECT_EQ(profile.readText("S", "Count"), "1");
    for (const char* gone : {"#1", "#2", "stray"}) {
        EXPECT_EQ(profile.readText("S", gone), std::nullopt) << gone;
    }
    EXPECT_EQ(profile.readText("S\\below", "k"), std::nullopt);
    EXPECT_EQ(profile.readText("Other", "#0"), "kept");
}

} // namespace
} // namespace lumetta

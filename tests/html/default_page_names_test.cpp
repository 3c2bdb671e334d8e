/*
 * Checks that folder URLs get numbered page names, one name per URL, from a numbering shared by
 * the threads of the process. Each test starts with a reset, since names handed out earlier would
 * shift its numbers. The first test fixes the order and which URLs count as equal; the second
 * calls from several threads at once, merges what they saw and looks for disagreement and gaps.
 */
#include "html/default_page_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

TEST(DefaultPageName, NumbersFolderUrlsInFirstUseOrderPerSession) {
    ReplaceDefaultPageNames();
    EXPECT_EQ(DefaultPageName("http://host/x/"), "default0.html");
    EXPECT_EQ(DefaultPageName("http://host/y/"), "default1.html");
    EXPECT_EQ(DefaultPageName("http://host/x/"), "default0.html");
    // Local naming ignores the scheme and the host's letter case, not the port.
    EXPECT_EQ(DefaultPageName("https://HOST/y/"), "default1.html");
    EXPECT_EQ(DefaultPageName("http://host:8080/y/"), "default2.html");
    // Path case matters: it names another folder.
    EXPECT_EQ(DefaultPageName("http://host/X/"), "default3.html");
    ReplaceDefaultPageNames();
    EXPECT_EQ(DefaultPageName("http://host/y/"), "default0.html");
}

TEST(DefaultPageName, ConcurrentCallersAgreeOnOneNamePerUrl) {
    ReplaceDefaultPageNames();
    constexpr int URLS = 200;
    constexpr int THREADS = 8;
    std::vector<std::string> urls;
    for (int i = 0; i < URLS; ++i) {
        urls.push_back("http://host/dir" + std::to_string(i) + "/");
    }
    std::mutex resultsLock;
    std::map<std::string, std::set<std::string>> namesOfUrl;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::string> order = urls;
            // Thread t starts 25 * t URLs into the list and odd threads walk it backwards, so
            // first uses of the same and of different URLs can overlap.
            std::rotate(order.begin(), order.begin() + t * (URLS / THREADS), order.end());
            if (t % 2 == 1) {
                std::reverse(order.begin(), order.end());
            }
            // Names are gathered per thread and merged afterwards, so that the lock does not put
            // the calls under test in line.
            std::vector<std::pair<std::string, std::string>> seen;
            for (const std::string& url : order) {
                seen.emplace_back(url, DefaultPageName(url));
            }
            std::lock_guard guard(resultsLock);
            for (auto& [url, name] : seen) {
                namesOfUrl[url].insert(name);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> allNames;
    for (const auto& [url, names] : namesOfUrl) {
        ASSERT_EQ(names.size(), 1u) << url;
        allNames.insert(*names.begin());
    }
    ASSERT_EQ(allNames.size(), static_cast<std::size_t>(URLS));
    // 200 distinct names covering 0 to 199 mean that no number was skipped.
    for (int i = 0; i < URLS; ++i) {
        EXPECT_TRUE(allNames.count("default" + std::to_string(i) + ".html")) << i;
    }
}

} // namespace
} // namespace lumetta

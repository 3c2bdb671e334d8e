// Shared pieces of the crawl tests: a private folder for queues and the
// mirror, options reset around every test, and bounded waits.
#pragma once

#include "engine/web_session.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "http/fetcher.h"
#include "job/options_store.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace lumetta::testing {

// Polls `done` every few milliseconds for at most `limit`; true once it holds.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Options at their defaults, queues and mirror in a private folder, and no
// proxy left behind for the next test.
class CrawlFixture : public ::testing::Test {
protected:
    CrawlFixture() : tmpdir_("TMPDIR", temp_.str()) {
        OptionsStore::instance().loadDefaults();
        jobPath_ = temp_.str() + "/site/site_WEB_SRC/site.job";
    }
    ~CrawlFixture() override {
        OptionsStore::instance().loadDefaults();
        ApplyProxySettings(DownloadOptions{});
    }

    DownloadOptions& download() { return *OptionsStore::instance().downloadOptions(); }
    SystemOptions& system() { return *OptionsStore::instance().systemOptions(); }
    std::string sourceFolder() const { return temp_.str() + "/site/site_WEB_SRC"; }
    // The file a URL is mirrored to.
    std::string localFile(const std::string& url) const {
        return LocalPathForUrl(NamingContext{sourceFolder()}, FoldQuery(url));
    }

    TestTempFolder temp_;
    ScopedEnv tmpdir_;
    std::string jobPath_;
};

} // namespace lumetta::testing

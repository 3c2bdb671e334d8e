#include "job/download_options.h"
#include "job/option_tables.h"
#include "job/options_store.h"
#include "job/system_options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace lumetta {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// An empty profile gives these records; the store's defaults stand for it.
TEST(OptionDefaults, StoreDefaultsAreThoseOfAnEmptyProfile) {
    OptionsStore& store = OptionsStore::instance();
    store.loadDefaults();
    const DownloadOptions& d = *store.downloadOptions();
    EXPECT_EQ(d.ENABLE_LIMIT, 0);
    EXPECT_EQ(d.PROXY_ENABLE, 0);
    EXPECT_EQ(d.DOWN_MODE, 1);
    EXPECT_EQ(d.DOWN_LAY, 0);
    EXPECT_EQ(d.ENABLE_EDIT, 0);
    EXPECT_EQ(d.MAX_TOTLE_SIZE, 1000);
    EXPECT_EQ(d.MAX_FILE_SIZE, 5);
    EXPECT_EQ(d.MAX_FILE_NUM, 500);
    EXPECT_EQ(d.MODIFY_DEF, 1);
    for (int32_t flag : {d.CLEAR_SCRIPT, d.CLEAR_NOSCRIPT, d.CLEAR_LOAD, d.CLEAR_UNLOAD,
                         d.CLEAR_MOUSE_CLICK, d.CLEAR_MOUSE_LEAVE, d.CLEAR_MOUSE_ENTER,
                         d.CLEAR_MOUSE_OVER, d.CLEAR_MOUSE_OUT, d.CLEAR_MOUSE_DOWN}) {
        EXPECT_EQ(flag, 1);
    }
    const std::array<int32_t, 10> types{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(d.DOWN_TYPES, types);
    EXPECT_EQ(sizeof(d.DOWN_TYPES), 40u);
    EXPECT_TRUE(d.PROXY_NAME.empty());
    EXPECT_TRUE(d.USER_NAME.empty());
    EXPECT_TRUE(d.USER_PASSWORD.empty());
    EXPECT_TRUE(d.URL_PHRASE.empty());

    const SystemOptions& s = *store.systemOptions();
    EXPECT_EQ(s.THREAD_NUM, 3);
    EXPECT_EQ(s.CONNECT_WAIT_TIME, 4);
    EXPECT_EQ(s.CONNECT_TRY, 2);
    EXPECT_EQ(s.RECORD_NUM, 20);
    EXPECT_EQ(s.APP_WORK_MODE, 1);
    EXPECT_EQ(s.DOWN_MODE, 3);
    EXPECT_EQ(s.MACHINE_SHUTDOWN, 0);
    EXPECT_EQ(s.USE_WARZARD, 1);
    EXPECT_EQ(s.ASK_BEFORE_CLOSE, 0);
    EXPECT_EQ(s.FULL_TEXT_SEARCH, 1);
}

TEST(OptionDefaults, DerivedValuesOfTheDefaults) {
    const SystemOptions s;
    EXPECT_EQ(workerThreadCount(s), 10);
    EXPECT_EQ(connectTimeoutMs(s), 2000);
    EXPECT_EQ(connectRetries(s), 5);
    EXPECT_TRUE(wantsChmOutput(s));
    EXPECT_TRUE(wantsTextOutput(s));

    const DownloadOptions d;
    EXPECT_EQ(totalByteLimit(d), int64_t{1000} * 1048576);
    EXPECT_EQ(fileByteLimit(d), int64_t{5} * 1048576);
}

// One row per stored index: which field, the index, the value it must give.
struct IndexRow {
    const char* table;
    int32_t SystemOptions::*field;
    int32_t (*derive)(const SystemOptions&);
    int32_t index;
    int32_t expected;
};

TEST(OptionTables, EveryIndexGivesItsTableValueAndOutsideIndexesTheDefault) {
    const std::vector<IndexRow> rows = {
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 0, 3},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 1, 5},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 2, 7},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 3, 10},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 4, 20},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, 5, 10},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, -1, 10},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, kMin, 10},
        {"threads", &SystemOptions::THREAD_NUM, workerThreadCount, kMax, 10},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 0, 400},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 1, 800},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 2, 1200},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 3, 1600},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 5, 4000},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 6, 10000},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, 7, 2000},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, -1, 2000},
        {"timeout", &SystemOptions::CONNECT_WAIT_TIME, connectTimeoutMs, kMin, 2000},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, 0, 1},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, 1, 3},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, 3, 10},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, 4, 20},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, 5, 5},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, -1, 5},
        {"retries", &SystemOptions::CONNECT_TRY, connectRetries, kMax, 5},
    };
    for (const IndexRow& row : rows) {
        SystemOptions options;
        options.*row.field = row.index;
        EXPECT_EQ(row.derive(options), row.expected) << row.table << " index " << row.index;
    }
}

TEST(OptionTables, OutputBitsSelectChmAndText) {
    struct Row {
        int32_t bits;
        bool chm;
        bool text;
    };
    for (const Row& row : std::vector<Row>{{0, false, false},
                                           {1, true, false},
                                           {2, false, true},
                                           {3, true, true},
                                           {4, false, false}}) {
        SystemOptions options;
        options.DOWN_MODE = row.bits;
        EXPECT_EQ(wantsChmOutput(options), row.chm) << "bits " << row.bits;
        EXPECT_EQ(wantsTextOutput(options), row.text) << "bits " << row.bits;
    }
}

TEST(OptionTables, ByteLimitsDoNotOverflowThirtyTwoBits) {
    DownloadOptions options;
    options.MAX_TOTLE_SIZE = 4096; // 4 GiB
    options.MAX_FILE_SIZE = kMax;
    EXPECT_EQ(totalByteLimit(options), int64_t{1} << 32);
    EXPECT_EQ(fileByteLimit(options), int64_t{kMax} * 1048576);
}

class OptionsStoreTest : public ::testing::Test {
protected:
    // The store is process-wide: leave it loaded with defaults for others.
    void TearDown() override { OptionsStore::instance().loadDefaults(); }
};

TEST_F(OptionsStoreTest, RecordsAreNullUntilLoaded) {
    OptionsStore& store = OptionsStore::instance();
    store.markUnloaded();
    EXPECT_FALSE(store.systemOptionsLoaded());
    EXPECT_FALSE(store.downloadOptionsLoaded());
    EXPECT_EQ(store.systemOptions(), nullptr);
    EXPECT_EQ(store.downloadOptions(), nullptr);

    store.setSystemOptions(SystemOptions{});
    EXPECT_TRUE(store.systemOptionsLoaded());
    EXPECT_NE(store.systemOptions(), nullptr);
    EXPECT_EQ(store.downloadOptions(), nullptr);

    store.setDownloadOptions(DownloadOptions{});
    EXPECT_TRUE(store.downloadOptionsLoaded());
    EXPECT_NE(store.downloadOptions(), nullptr);
}

// Sessions hold plain pointers to the records and read them live: a later
// load or an edit through one pointer must be seen through every other.
TEST_F(OptionsStoreTest, PointersStayValidAndSeeLaterChanges) {
    OptionsStore& store = OptionsStore::instance();
    store.loadDefaults();
    SystemOptions* system = store.systemOptions();
    DownloadOptions* download = store.downloadOptions();
    ASSERT_EQ(&OptionsStore::instance(), &store);

    SystemOptions changed;
    changed.THREAD_NUM = 4;
    store.setSystemOptions(changed);
    EXPECT_EQ(store.systemOptions(), system);
    EXPECT_EQ(workerThreadCount(*system), 20);

    OptionsStore::instance().downloadOptions()->URL_PHRASE = "chapter";
    EXPECT_EQ(download->URL_PHRASE, "chapter");

    store.loadDefaults();
    EXPECT_EQ(store.downloadOptions(), download);
    EXPECT_TRUE(download->URL_PHRASE.empty());
    EXPECT_EQ(workerThreadCount(*system), 10);
}

} // namespace
} // namespace lumetta

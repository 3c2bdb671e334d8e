#include "job/download_history.h"
#include "job/options_store.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumetta {
namespace {

using namespace std::string_literals;
using testing::ScopedEnv;
using testing::TestTempFolder;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<HistoryRecord> numberedRecords(std::size_t count) {
    std::vector<HistoryRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        records.push_back({"http://h" + n + "/",
                           "/books/s" + n + "/s" + n + "_WEB_SRC/s" + n + ".job",
                           "s" + n + ".job"});
    }
    return records;
}

TEST(DownloadHistoryFile, BytesOfOneRecord) {
    const std::vector<HistoryRecord> records{{"http://h/", "/b/a/a_WEB_SRC/a.job", "a.job"}};
    EXPECT_EQ(EncodeHistoryFile(records), "\x01\x00\x00\x00"s
                                          "http://h/\r\n/b/a/a_WEB_SRC/a.job\r\na.job\r\n");
}

// A count whose bytes hold 10 is stored through the text-mode translation.
TEST(DownloadHistoryFile, CountsWithAwkwardBytesRoundTrip) {
    for (std::size_t count : {10u, 13u, 26u, 0x10Au, 0x0A0Au}) {
        SCOPED_TRACE(count);
        const std::vector<HistoryRecord> records = numberedRecords(count);
        const std::string bytes = EncodeHistoryFile(records);
        if (count == 10) {
            EXPECT_EQ(bytes.substr(0, 5), "\r\n\x00\x00\x00"s);
        }
        EXPECT_EQ(DecodeHistoryFile(bytes), records);
    }
}

TEST(DownloadHistoryFile, DamagedFilesGiveTheCompleteRecords) {
    const std::string two = EncodeHistoryFile(numberedRecords(2));
    const std::string oneRecordBytes = EncodeHistoryFile(numberedRecords(1)).substr(4);
    const std::vector<std::pair<const char*, std::pair<std::string, std::size_t>>> cases{
        {"empty", {"", 0}},
        {"count cut short", {"\x02\x00"s, 0}},
        {"second record cut short", {two.substr(0, two.size() - 3), 1}},
        {"count larger than the records", {"\xff\xff\xff\xff"s + oneRecordBytes, 1}},
        {"count smaller than the records", {"\x01\x00\x00\x00"s + two.substr(4), 1}},
        {"noise", {"\x1a\r\r\n\x00\xff\n\n"s, 0}},
    };
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodeHistoryFile(c.first).size(), c.second);
    }
    // Texts keep a lone CR and a byte 26.
    const std::vector<HistoryRecord> odd{{"u\r", "\x1a/p\rq", "\r"}};
    EXPECT_EQ(DecodeHistoryFile(EncodeHistoryFile(odd)), odd);
}

class DownloadHistoryTest : public ::testing::Test {
protected:
    // A job file that exists, and a record of it.
    HistoryRecord existingJob(const std::string& name, const std::string& url = "http://h/") {
        const auto dir = folder.path() / name / (name + "_WEB_SRC");
        std::filesystem::create_directories(dir);
        writeFile(dir / (name + ".job"), "job");
        return {url, (dir / (name + ".job")).string(), name + ".job"};
    }

    TestTempFolder folder;
    std::string path = (folder.path() / "data" / "Lumetta" / "hstRecord.data").string();
};

TEST_F(DownloadHistoryTest, SaveAndLoadKeepOrderAndDropGoneJobs) {
    const HistoryRecord a = existingJob("a");
    const HistoryRecord gone = existingJob("gone");
    const HistoryRecord c = existingJob("c", std::string(NO_ROOT_URL));
    {
        DownloadHistory history(path);
        history.setRecordLimit(20);
        for (const HistoryRecord& r : {a, gone, c}) {
            ASSERT_TRUE(history.addHistoryRecord(r));
        }
        ASSERT_TRUE(history.saveHistory());
    }
    EXPECT_EQ(readFile(path).substr(0, 4), "\x03\x00\x00\x00"s);
    std::filesystem::remove(gone.jobPath);

    DownloadHistory history(path);
    history.setRecordLimit(20);
    ASSERT_TRUE(history.loadHistory());
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{a, c}));
    ASSERT_TRUE(history.saveHistory());
    EXPECT_EQ(DecodeHistoryFile(readFile(path)), (std::vector<HistoryRecord>{a, c}));
}

TEST_F(DownloadHistoryTest, HistoryOfGoneJobsIsEmptyAndItsFileDeletedAtSave) {
    const HistoryRecord only = existingJob("only");
    {
        DownloadHistory history(path);
        history.setRecordLimit(20);
        history.addHistoryRecord(only);
        ASSERT_TRUE(history.saveHistory());
    }
    std::filesystem::remove(only.jobPath);
    DownloadHistory history(path);
    history.setRecordLimit(20);
    ASSERT_TRUE(history.loadHistory());
    EXPECT_TRUE(history.records().empty());
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(history.saveHistory());
    EXPECT_FALSE(std::filesystem::exists(path));
    // A missing file loads as an empty history.
    EXPECT_TRUE(history.loadHistory());
    EXPECT_TRUE(history.records().empty());
}

TEST_F(DownloadHistoryTest, AddKeepsOneCopyOfEachRecordAndRemoveTakesIt) {
    DownloadHistory history(path);
    history.setRecordLimit(20);
    const HistoryRecord first{"http://h/", "/one/s/s_WEB_SRC/s.job", "s.job"};
    const HistoryRecord otherFolder{"http://h/", "/two/s/s_WEB_SRC/s.job", "s.job"};
    const HistoryRecord otherCase{"http://H/", "/one/s/s_WEB_SRC/s.job", "s.job"};
    EXPECT_TRUE(history.addHistoryRecord(first));
    EXPECT_FALSE(history.addHistoryRecord(first));
    EXPECT_TRUE(history.addHistoryRecord(otherFolder));
    EXPECT_TRUE(history.addHistoryRecord(otherCase));
    EXPECT_FALSE(history.addHistoryRecord({"http://h/\n", "/x.job", "x.job"}));
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{first, otherFolder, otherCase}));

    EXPECT_TRUE(history.removeHistoryRecord(otherFolder));
    EXPECT_FALSE(history.removeHistoryRecord(otherFolder));
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{first, otherCase}));
}

TEST_F(DownloadHistoryTest, OldestRecordsGoBeyondTheLimit) {
    const std::vector<HistoryRecord> records = numberedRecords(5);
    DownloadHistory history(path);
    history.setRecordLimit(3);
    for (const HistoryRecord& r : records) {
        history.addHistoryRecord(r);
    }
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>(records.begin() + 2, records.end())));
    history.setRecordLimit(0);
    EXPECT_TRUE(history.records().empty());
    EXPECT_FALSE(history.addHistoryRecord(records[0]));
}

TEST_F(DownloadHistoryTest, LimitFollowsRecordNumAndAppliesAtLoad) {
    std::vector<HistoryRecord> records;
    for (const char* name : {"a", "b", "c", "d"}) {
        records.push_back(existingJob(name));
    }
    writeFile(folder.path() / "h.data", EncodeHistoryFile(records));

    OptionsStore& store = OptionsStore::instance();
    store.loadDefaults();
    store.systemOptions()->RECORD_NUM = 2;
    DownloadHistory history((folder.path() / "h.data").string());
    ASSERT_TRUE(history.loadHistory());
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{records[2], records[3]}));
    store.systemOptions()->RECORD_NUM = 3;
    history.addHistoryRecord(records[0]);
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{records[2], records[3], records[0]}));
    store.markUnloaded();
}

TEST_F(DownloadHistoryTest, UserHistoryFileIsInTheDataFolder) {
    ScopedEnv data("XDG_DATA_HOME", folder.str() + "/xdg");
    const HistoryRecord job = existingJob("job");
    DownloadHistory history;
    history.setRecordLimit(20);
    history.addHistoryRecord(job);
    ASSERT_TRUE(history.saveHistory());
    const std::string expected = folder.str() + "/xdg/Lumetta/hstRecord.data";
    EXPECT_EQ(historyFilePath(), expected);
    EXPECT_EQ(DecodeHistoryFile(readFile(expected)), std::vector<HistoryRecord>{job});
}

} // namespace
} // namespace lumetta

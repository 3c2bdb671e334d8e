#include "job/job_file.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace lumetta {
namespace {

using testing::TestTempFolder;

std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

TEST(JobFile, LayoutWithTextModeTranslation) {
    JobFileContents job;
    job.status = JOB_STATUS_QUEUED;
    job.root = "http://host/";
    for (int i = 0; i < 10; ++i) {
        job.done.push_back(std::string(1, '\x01') + "http://host/p" + std::to_string(i) + ".htm");
    }
    job.pendingResources = {"http://host/a.png"};
    std::string bytes = EncodeJobFile(job);
    EXPECT_EQ(bytes.substr(0, 8), bytesOf({2, 0, 0, 0, 24, 0, 0, 0}));
    EXPECT_EQ(bytes.substr(8, 14), "http://host/\r\n");
    // A count of 10 holds a line feed byte: stored as 13 10 0 0 0.
    EXPECT_EQ(bytes.substr(22, 5), bytesOf({13, 10, 0, 0, 0}));
    EXPECT_EQ(bytes.substr(27, 21), "\x01http://host/p0.htm\r\n");
    EXPECT_TRUE(bytes.ends_with(bytesOf({1, 0, 0, 0}) + "http://host/a.png\r\n"));

    JobFileContents back;
    ASSERT_TRUE(DecodeJobFile(bytes, back));
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.status, 24);
    EXPECT_EQ(back.root, job.root);
    EXPECT_EQ(back.done, job.done);
    EXPECT_TRUE(back.pendingPages.empty());
    EXPECT_EQ(back.pendingResources, job.pendingResources);
}

TEST(JobFile, CollectionModeDoneCountStartsAtOffsetTen) {
    JobFileContents job;
    job.done = {"http://host/a.htm"};
    std::string bytes = EncodeJobFile(job);
    EXPECT_EQ(bytes.substr(8, 2), "\r\n");
    EXPECT_EQ(bytes.substr(10, 4), bytesOf({1, 0, 0, 0}));
}

// Counts whose bytes include 10, 13 or 26 read back as written.
TEST(JobFile, AwkwardCountsRoundTrip) {
    for (int count : {10, 13, 26, 0x0A0A, 0x0D0A, 0x1A0A}) {
        JobFileContents job;
        job.root = "r";
        job.pendingPages.assign(static_cast<std::size_t>(count), "http://h/x.htm");
        JobFileContents back;
        ASSERT_TRUE(DecodeJobFile(EncodeJobFile(job), back)) << count;
        EXPECT_EQ(back.pendingPages.size(), static_cast<std::size_t>(count));
        EXPECT_TRUE(back.pendingResources.empty());
    }
}

TEST(JobFile, CutShortFilesAreRefused) {
    JobFileContents job;
    job.done = {"http://h/a.htm", "http://h/b.htm"};
    std::string bytes = EncodeJobFile(job);
    for (std::size_t cut : {std::size_t{0}, std::size_t{6}, std::size_t{11}, bytes.size() - 5}) {
        JobFileContents back;
        EXPECT_FALSE(DecodeJobFile(bytes.substr(0, cut), back)) << cut;
    }
}

TEST(JobFile, WritesAtomicallyAndReadsBack) {
    TestTempFolder temp;
    std::string path = temp.str() + "/site.job";
    std::ofstream(path) << "old";
    JobFileContents job;
    job.root = "http://host/";
    ASSERT_TRUE(WriteJobFile(path, job));
    JobFileContents back;
    ASSERT_TRUE(ReadJobFile(path, back));
    EXPECT_EQ(back.root, "http://host/");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(WriteJobFile(temp.str() + "/missing/site.job", job));
    EXPECT_FALSE(ReadJobFile(temp.str() + "/missing/site.job", back));
}

// The job files of other names that share the project folder: names that
// give the same project name and files that read as job files only.
TEST(JobFile, OtherJobFilesSharingTheProjectFolder) {
    TestTempFolder temp;
    const std::string source = temp.str() + "/books/site/site_WEB_SRC";
    std::filesystem::create_directories(source);
    JobFileContents job;
    job.root = "http://host/";
    const std::string jobBytes = EncodeJobFile(job);
    const struct {
        const char* name;
        bool isJob;
        bool listed;
    } rows[] = {
        {"site.job", true, false}, // the job itself
        {"site.html", true, true},    {"site.JOB", true, true},   {"site.job.job", true, true},
        {"site", true, true},         {"site.chm", false, false}, // the book, not a job file
        {"sitemap.job", true, false},                             // another project name
        {"Site.job", true, false},                                // names are case-sensitive
    };
    std::vector<std::string> want;
    for (const auto& row : rows) {
        std::ofstream(source + "/" + row.name, std::ios::binary)
            << (row.isJob ? jobBytes : std::string("ITSF\x03\0\0\0 not a job"));
        if (row.listed) {
            want.push_back(row.name);
        }
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(OtherJobFilesBeside(source + "/site.job"), want);
    EXPECT_TRUE(OtherJobFilesBeside(temp.str() + "/none/none_WEB_SRC/none.job").empty());
}

} // namespace
} // namespace lumetta

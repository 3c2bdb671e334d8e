#include "job/job_identity.h"
#include "job/job_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetta {
namespace {

TEST(JobPath, InsertsProjectAndSourceFoldersBeforeTheFileName) {
    struct Row {
        std::string savePath;
        std::string jobPath;
    };
    const std::vector<Row> rows = {
        {"/books/site.job", "/books/site/site_WEB_SRC/site.job"},
        {"site.job", "site/site_WEB_SRC/site.job"},
        {"/site.job", "/site/site_WEB_SRC/site.job"},
        // The name ends at the first dot of the file name...
        {"/books/my.site.job", "/books/my/my_WEB_SRC/my.site.job"},
        // ...and dots in folder names do not count.
        {"/a.b/c.d/site.job", "/a.b/c.d/site/site_WEB_SRC/site.job"},
        {"/books/site", "/books/site/site_WEB_SRC/site"},
        {"rel/dir/site.job", "rel/dir/site/site_WEB_SRC/site.job"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(jobPathFromSavePath(row.savePath), row.jobPath) << row.savePath;
    }
}

TEST(JobIdentity, NamesFollowFromTheJobPath) {
    struct Row {
        std::string jobPath;
        std::string fileName;
        std::string sourceFolder;
        std::string projectFolder;
        std::string projectName;
    };
    const std::vector<Row> rows = {
        {"/books/my/my_WEB_SRC/my.site.job", "my.site.job", "/books/my/my_WEB_SRC", "/books/my",
         "my"},
        {"site/site_WEB_SRC/site.job", "site.job", "site/site_WEB_SRC", "site", "site"},
        {"/src/site.job", "site.job", "/src", "/", "site"},
        {"/site.job", "site.job", "/", "/", "site"},
        {"site.job", "site.job", "", "", "site"},
    };
    for (const Row& row : rows) {
        const JobIdentity identity = jobIdentityFromJobPath(row.jobPath);
        EXPECT_EQ(identity.jobPath, row.jobPath);
        EXPECT_EQ(identity.jobFileName, row.fileName) << row.jobPath;
        EXPECT_EQ(identity.sourceFolder, row.sourceFolder) << row.jobPath;
        EXPECT_EQ(identity.projectFolder, row.projectFolder) << row.jobPath;
        EXPECT_EQ(identity.projectName, row.projectName) << row.jobPath;
    }
}

// A save path chosen by the user and the identity of the job it starts.
TEST(JobIdentity, SavePathGivesTheProjectLayout) {
    const JobIdentity identity = jobIdentityFromJobPath(jobPathFromSavePath("/books/site.job"));
    EXPECT_EQ(identity.jobFileName, "site.job");
    EXPECT_EQ(identity.sourceFolder, "/books/site/site_WEB_SRC");
    EXPECT_EQ(identity.projectFolder, "/books/site");
    EXPECT_EQ(identity.projectName, "site");
}

} // namespace
} // namespace lumetta

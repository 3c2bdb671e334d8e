#include "job/project_lock.h"

#include "job/job_identity.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

// One holder at a time per project folder, whatever the job's file name;
// the one kept out learns who holds it; the lock goes with its holder.
TEST(ProjectLock, OneHolderPerProjectFolder) {
    testing::TestTempFolder temp;
    const std::string job = temp.str() + "/books/site/site_WEB_SRC/site.job";
    ProjectLock first;
    ASSERT_EQ(first.acquire(job), ProjectLock::Result::Locked) << first.error();
    EXPECT_TRUE(fs::is_regular_file(jobIdentityFromJobPath(job).stateFolder + "/lock"));

    const struct {
        const char* jobPath;
        ProjectLock::Result want;
    } rows[] = {
        {"/books/site/site_WEB_SRC/site.job", ProjectLock::Result::Busy},
        {"/books/site/site_WEB_SRC/site.html", ProjectLock::Result::Busy},
        {"/books/other/other_WEB_SRC/other.job", ProjectLock::Result::Locked},
    };
    for (const auto& row : rows) {
        ProjectLock second;
        EXPECT_EQ(second.acquire(temp.str() + row.jobPath), row.want) << row.jobPath;
        if (row.want == ProjectLock::Result::Busy) {
            EXPECT_EQ(second.holder().rfind("pid " + std::to_string(::getpid()) + ", started ", 0),
                      0u)
                << second.holder();
        }
    }
    first.release();
    ProjectLock after;
    EXPECT_EQ(after.acquire(job), ProjectLock::Result::Locked);
}

// A holder killed with SIGKILL leaves the lock free.
TEST(ProjectLock, AKilledHolderLeavesTheLockFree) {
    testing::TestTempFolder temp;
    const std::string job = temp.str() + "/site/site_WEB_SRC/site.job";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProjectLock lock;
        const char ok = lock.acquire(job) == ProjectLock::Result::Locked ? 'y' : 'n';
        if (::write(ready[1], &ok, 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    ProjectLock kept;
    EXPECT_EQ(kept.acquire(job), ProjectLock::Result::Busy);
    EXPECT_NE(kept.holder().find("pid " + std::to_string(child)), std::string::npos)
        << kept.holder();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ProjectLock after;
    EXPECT_EQ(after.acquire(job), ProjectLock::Result::Locked);
}

TEST(ProjectLock, AFolderThatCannotBeMadeFails) {
    testing::TestTempFolder temp;
    const std::string blocker = temp.str() + "/file";
    std::FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ProjectLock lock;
    EXPECT_EQ(lock.acquire(blocker + "/site/site_WEB_SRC/site.job"), ProjectLock::Result::Failed);
    EXPECT_NE(lock.error().find(blocker), std::string::npos) << lock.error();
    EXPECT_FALSE(lock.held());
}

} // namespace
} // namespace lumetta

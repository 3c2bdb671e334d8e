/*
 * Runs a session's finish step and checks what it leaves behind: the events a fake host records,
 * the job file, the shortcut and the history record. The fixture puts the data home in a temporary
 * folder and saves a root page, so that finish has files to work on. Each test sets DOWN_MODE, and
 * where needed MACHINE_SHUTDOWN, before it calls finish. Tests with several cases give each one a
 * new host and session, so that an event list holds one run only, while files and history are
 * shared within a test.
 */
#include "crawl_test_support.h"
#include "fake_session_host.h"

#include "engine/web_session.h"
#include "job/download_history.h"
#include "job/job_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::CrawlFixture;
using testing::FakeSessionHost;
using testing::ScopedEnv;

const std::string ROOT = "http://example.test/index.html";

class SessionCompletionTest : public CrawlFixture {
protected:
    SessionCompletionTest() : dataHome_("XDG_DATA_HOME", temp_.str() + "/data") {
        DownloadHistory::instance().setRecordLimit(100);
        session_.addRootUrl(ROOT);
        session_.setJobPath(jobPath_);
        fs::create_directories(sourceFolder());
        std::ofstream(localFileOfRoot()) << "<html></html>";
        // The conversion leaves a book in the source folder, as the compiler does.
        host_.onConvert = [this](std::string_view) {
            if (makeBook_) {
                std::ofstream(sourceFolder() + "/site.chm") << "ITSF";
            }
        };
    }
    // The history is one instance for the whole process, so the limit of 100 must not outlast the
    // test.
    ~SessionCompletionTest() override { DownloadHistory::instance().setRecordLimit(std::nullopt); }

    // Creates the parent folder as well, because an ofstream does not make missing folders and
    // would fail silently.
    std::string localFileOfRoot() {
        fs::create_directories(fs::path(localFile(ROOT)).parent_path());
        return localFile(ROOT);
    }
    std::string textFolder() const { return temp_.str() + "/site/site_TXT_DIR/"; }
    // URL, job path and job name must all match in the same record.
    bool historyHas(const std::string& url) const {
        auto records = DownloadHistory::instance().records();
        return std::any_of(records.begin(), records.end(), [&](const HistoryRecord& record) {
            return record.url == url && record.jobPath == jobPath_ && record.jobName == "site.job";
        });
    }

    ScopedEnv dataHome_;
    // Declared before session_, which keeps its address: members are destroyed in reverse order,
    // so the host outlives the session.
    FakeSessionHost host_;
    TWebSession session_{&host_};
    bool makeBook_ = true;
};

TEST_F(SessionCompletionTest, OutputsAreMadeAndShownInOrder) {
    struct Case {
        int32_t outputs;
        bool book;
        std::vector<std::string> events;
    };
    const std::string job = jobPath_;
    const std::string book = sourceFolder() + "/site.chm";
    // Value 1 brings the conversion and the beep, value 2 the text folder, and 3 = 1 + 2 gives
    // both. With 0 the source folder is opened instead. Without a book the beep still comes, but
    // no book is opened.
    const Case cases[] = {
        {3, true, {"convert " + job, "open " + book, "beep", "open " + textFolder(), "remove"}},
        {1, true, {"convert " + job, "open " + book, "beep", "remove"}},
        {1, false, {"convert " + job, "beep", "remove"}},
        {2, true, {"open " + textFolder(), "remove"}},
        {0, true, {"open " + sourceFolder(), "remove"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        FakeSessionHost host;
        host.onConvert = [&](std::string_view) {
            if (c.book) {
                std::ofstream(book) << "ITSF";
            }
        };
        // A book left by the row before would make the row without one find a file.
        fs::remove(book);
        system().DOWN_MODE = c.outputs;
        TWebSession session(&host);
        session.addRootUrl(ROOT + "?run=" + std::to_string(run++));
        session.setJobPath(jobPath_);
        session.finish(1);
        EXPECT_EQ(host.events(), c.events);
    }
}

TEST_F(SessionCompletionTest, JobFileShortcutAndHistoryAreWritten) {
    system().DOWN_MODE = 0;
    session_.finish(1);
    JobFileContents job;
    ASSERT_TRUE(ReadJobFile(jobPath_, job));
    EXPECT_EQ(job.root, ROOT);
    EXPECT_TRUE(fs::exists(sourceFolder() + "/ShortCut RootPage.desktop"));
    EXPECT_TRUE(historyHas(ROOT));
    EXPECT_EQ(session_.historyRecorded, 1);
    // The history gets a session once, however often it is asked.
    DownloadHistory::instance().removeHistoryRecord({ROOT, jobPath_, "site.job"});
    // The record was removed just before, so a second write would bring it back and show up here.
    session_.recordHistory();
    EXPECT_FALSE(historyHas(ROOT));
}

TEST_F(SessionCompletionTest, JobWithoutRootUrlIsRecordedAsSuch) {
    system().DOWN_MODE = 0;
    // A new session is needed because the fixture's session_ already has ROOT as its root URL.
    TWebSession session(&host_);
    session.addRootUrl("http://example.test/picture.jpg");
    session.setJobPath(jobPath_);
    session.finish(1);
    EXPECT_TRUE(historyHas(std::string(NO_ROOT_URL)));
    EXPECT_FALSE(fs::exists(sourceFolder() + "/ShortCut RootPage.desktop"));
}

TEST_F(SessionCompletionTest, ShutDownOnlyWhenAskedAndConfirmed) {
    system().DOWN_MODE = 0;
    system().MACHINE_SHUTDOWN = 1;
    struct Case {
        int32_t flag;
        bool confirmed;
        bool countdown;
        bool powerOff;
    };
    // The countdown needs flag 1, and the power off also needs the host's confirmation; with flag
    // 0 a confirming host is not even asked.
    for (const Case& c :
         {Case{1, false, true, false}, Case{1, true, true, true}, Case{0, true, false, false}}) {
        FakeSessionHost host;
        host.countdownAnswer = c.confirmed;
        TWebSession session(&host);
        session.setJobPath(jobPath_);
        session.finish(c.flag);
        auto events = host.events();
        auto has = [&](const std::string& event) {
            return std::find(events.begin(), events.end(), event) != events.end();
        };
        EXPECT_EQ(has("countdown 30"), c.countdown);
        EXPECT_EQ(has("power off"), c.powerOff);
    }
    // With the setting off, flag 1 alone starts no countdown; comparing the whole list also rules
    // out other events.
    system().MACHINE_SHUTDOWN = 0;
    FakeSessionHost host;
    TWebSession session(&host);
    session.setJobPath(jobPath_);
    session.finish(1);
    EXPECT_EQ(host.events(), (std::vector<std::string>{"open " + sourceFolder(), "remove"}));
}

} // namespace
} // namespace lumetta

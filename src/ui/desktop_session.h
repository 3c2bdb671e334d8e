// One crawl session of the desktop program: the engine's TWebSession, the
// lock of its project folder, and the steps the desktop takes on it (start,
// cancel, the close of the program, replacement by a new download).
//
// Threads: every member runs on the user-interface thread. The members that
// wait for the session's or its workers' threads (cancel, close, stop) must
// be called while the caller holds a SentCallGate::UiWait, so that those
// threads, which may be waiting for the user-interface thread themselves,
// are let go.
#pragma once

#include "book/text/text_output_pool.h"
#include "engine/web_session.h"
#include "job/project_lock.h"

#include <QString>

#include <atomic>
#include <string>
#include <vector>

namespace lumetta::ui {

class DesktopSession {
public:
    enum class StartResult { Started, ProjectBusy, NoThread };

    // `host` must outlive the session.
    explicit DesktopSession(SessionHost* host);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Locks the project of `jobPath` and starts the session on `rootUrl`
    // with `threadCount` workers (the grid gets that many rows); the
    // session is left paused. ProjectBusy when another run holds the
    // project (lockHolder() names it).
    StartResult start(const std::string& rootUrl, const std::string& jobPath, int32_t threadCount);
    // Collection mode: locks the project of `jobPath` and starts the session
    // from the collection: the URL lines of the collected pages go to its
    // page queue, the collected links through its scope filter (download
    // mode 1, link kinds 0x3000); the root URL stays empty.
    // `writtenPages` are the collected pages written before the session
    // (their links take part in the link repair at the end of the job).
    StartResult startCollection(const std::vector<std::string>& pageUrls,
                                std::vector<std::string> links,
                                std::vector<WrittenPageLinks> writtenPages,
                                const std::string& jobPath, int32_t threadCount);
    const std::string& lockHolder() const { return lockHolder_; }

    TWebSession& session() { return session_; }
    const TWebSession& session() const { return session_; }
    const std::string& jobPath() const { return session_.jobPath; }
    // The project name: the job file name up to its first ".".
    QString projectName() const;
    // State 0: stopped (never started, ended, cancelled).
    bool idle() const { return session_.getState() == STATE_STOPPED; }
    // The job ended on its own (finished or found nothing to download).
    bool ended() const { return ended_.load(); }
    void markEnded() { ended_.store(true); }

    // The cancel of the whole session: every thread is paused, the workers
    // are deleted, the links to what never came go back to the web, the
    // shortcut is written, the session thread is stopped and the job file
    // is written. False, with nothing done, when the job is ending on its own
    // (it is then left to end).
    bool cancel();

    // The close of the program for this session: its thread is stopped, its
    // workers are released, the links to what never came go back to the
    // web; the job file is written if none exists; the job is recorded in
    // the download history.
    void closeForExit();

    // A new download replaces this session: its threads are stopped and its
    // workers released.
    void stopAndRelease();

private:
    // Renders the pages' texts off the session thread; outlives the session.
    TextOutputPool textOutput_;
    TWebSession session_;
    ProjectLock lock_;
    std::string lockHolder_;
    std::atomic<bool> ended_{false};
};

} // namespace lumetta::ui

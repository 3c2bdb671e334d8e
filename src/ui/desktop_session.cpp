#include "ui/desktop_session.h"

#include "book/text/text_session_output.h"
#include "engine/scope_rules.h"
#include "html/folder_paths.h"

#include <chrono>
#include <sys/stat.h>

namespace lumetta::ui {
namespace {

// How long one wait for the paused session lasts before the wait is repeated.
constexpr std::chrono::milliseconds PARK_WAIT{100};

bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

DesktopSession::DesktopSession(SessionHost* host) : session_(host) {
    // Pages are rendered to text off the session thread, named and written
    // in page order.
    AttachTextOutput(session_, textOutput_);
    session_.setFinishHandler([this](TWebSession&, int32_t) { markEnded(); });
}

DesktopSession::~DesktopSession() {
    session_.stopAll();
}

DesktopSession::StartResult DesktopSession::start(const std::string& rootUrl,
                                                  const std::string& jobPath, int32_t threadCount) {
    if (lock_.acquire(jobPath) == ProjectLock::Result::Busy) {
        lockHolder_ = lock_.holder();
        return StartResult::ProjectBusy;
    }
    session_.start(rootUrl, jobPath, threadCount);
    return session_.hasThread() ? StartResult::Started : StartResult::NoThread;
}

DesktopSession::StartResult DesktopSession::startCollection(
    const std::vector<std::string>& pageUrls, std::vector<std::string> links,
    std::vector<WrittenPageLinks> writtenPages, const std::string& jobPath, int32_t threadCount) {
    if (lock_.acquire(jobPath) == ProjectLock::Result::Busy) {
        lockHolder_ = lock_.holder();
        return StartResult::ProjectBusy;
    }
    // The empty root URL opens the queues. The job path comes before the
    // links, so that the scope filter names their files in this project's
    // source folder.
    session_.addRootUrl("");
    session_.setJobPath(jobPath);
    session_.addCollectedUrls(pageUrls);
    session_.addWrittenPages(std::move(writtenPages));
    session_.queueFoundLinks(links, DOWN_MODE_ALL_LINKS, FOLLOW_PAGES_AND_RESOURCES);
    session_.start("", jobPath, threadCount);
    return session_.hasThread() ? StartResult::Started : StartResult::NoThread;
}

QString DesktopSession::projectName() const {
    const QString name = QString::fromStdString(session_.jobFileName);
    return name.section(u'.', 0, 0);
}

bool DesktopSession::cancel() {
    if (ended() || idle()) {
        return false;
    }
    session_.hardPauseAll();
    // Workers are deleted only while the session thread is parked: it must
    // not be taking a download back from one of them. A session thread busy
    // with a page parks at its next state check.
    while (!session_.waitUntilParked(PARK_WAIT)) {
    }
    // Ended rather than parked: the job reached its end meanwhile.
    if (ended()) {
        return false;
    }
    session_.deleteWorkers();
    session_.waitForPageTexts();
    session_.repairLinks();
    // The job file and the shortcut live in the source folder, which does
    // not exist yet when nothing has been downloaded.
    EnsureFolder(FolderOfPath(session_.jobPath));
    session_.createShortcut();
    session_.terminate();
    session_.setState(STATE_STOPPED);
    session_.saveJobFile();
    return true;
}

void DesktopSession::closeForExit() {
    session_.stopThread();
    // Workers go before the links are repaired and the job file is
    // written, so that nothing writes into the mirror meanwhile.
    session_.endExec();
    session_.waitForPageTexts();
    if (session_.started != 0 && !ended()) {
        session_.repairLinks();
    }
    if (!session_.jobPath.empty() && !fileExists(session_.jobPath)) {
        EnsureFolder(FolderOfPath(session_.jobPath));
        session_.saveJobFile();
    }
    session_.recordHistory();
}

void DesktopSession::stopAndRelease() {
    session_.stopThread();
    session_.endExec();
}

} // namespace lumetta::ui

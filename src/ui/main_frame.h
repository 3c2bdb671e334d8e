// The main window: menus and keys, the main toolbar with the work-mode
// selector, the status bar, the three dock bars (project, output,
// collection), the client area, and the sessions of the run.
//
// The frame is also the DesktopWindows of the engine's requests (shown
// through QtSessionHost) and carries out the commands on sessions: starting
// a download, pausing and resuming the current session, stopping one
// worker, cancelling, and the close of the program.
//
// User-interface thread only.
#pragma once

#include "job/download_options.h"
#include "job/profile.h"
#include "job/system_options.h"
#include "ui/command_rules.h"
#include "ui/desktop_session.h"
#include "ui/qt_session_host.h"
#include "ui/sent_call_gate.h"
#include "ui/session_list.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QLabel;
class QTimer;

namespace lumetta::ui {

class AnchorsBarContent;
class DockBar;
class MfcieView;
class PadFrame;
class ProgressGridModel;
class ProgressGridView;
class TaskControlStrip;
class WorkModeSelector;
class WorkspaceBar;
class WorkspaceTree;

class MainFrame : public QMainWindow, public DesktopWindows {
    Q_OBJECT
public:
    // The frame edits the process-wide option records in place; `profile`
    // keeps the URL histories of its boxes.
    MainFrame(DownloadOptions& download, SystemOptions& system, Profile& profile,
              QWidget* parent = nullptr);
    ~MainFrame() override;

    // Starts an auto-mode download of `rootUrl` into the job at `jobPath`
    // (already validated): the sessions of the run are replaced by the new
    // one, which becomes the current session. False, with a message shown,
    // when it could not start.
    bool startAutoDownload(const std::string& rootUrl, const std::string& jobPath);
    // Starts a collection-mode download into the job at `jobPath` (already
    // validated): the caught pages are written into its source folder, then
    // a new session fetches the links they carry. False, with a message
    // shown, when the collection is empty or the session could not start.
    bool startCollectionDownload(const std::string& jobPath);

    SessionList& sessions() { return sessions_; }
    SentCallGate& gate() { return gate_; }
    QtSessionHost& host() { return host_; }
    QAction* action(int id) const { return actions_.value(id); }
    DockBar* projectBar() const { return projectBar_; }
    DockBar* outputBar() const { return outputBar_; }
    DockBar* collectionBar() const { return collectionBar_; }
    WorkModeSelector* workModeSelector() const { return workModeSelector_; }
    PadFrame* padFrame() const { return padFrame_; }
    MfcieView* browserView() const;
    AnchorsBarContent* collection() const { return collection_; }
    ProgressGridModel* progressGridModel() const { return gridModel_; }
    ProgressGridView* progressGridView() const { return gridView_; }
    WorkspaceTree* workspaceTree() const;
    TaskControlStrip* taskControlStrip() const;

    // The cancel of the current session (the strip's cancel button): asks
    // first; false when there was nothing to cancel or the user said no.
    bool cancelCurrentSession();
    // Pause, resume or stop the worker of a grid row (the row menu).
    void rowCommand(int commandId, int row);
    // The current session becomes `session` (picked in the workspace
    // tree): the grid moves to it.
    void pickSession(TWebSession* session);
    FrameState frameState() const;
    // Applies the enabling and check rules to every command now (the frame
    // also does this on a timer while idle).
    void updateCommands();

    // The desktop's opener for files and web pages; tests replace it.
    void setOpener(std::function<void(const QString&)> opener) { opener_ = std::move(opener); }

    // DesktopWindows
    void showMessage(const std::string& text, MessageIcon icon) override;
    void auditPages(std::vector<std::string>& pageLinks) override;
    void convertSession(const std::string& jobPath, bool epub) override;
    void removeSessionItem(TWebSession& session) override;
    void openWithDesktop(const std::string& path) override;
    bool countdown(int32_t seconds) override;
    void beep() override;

signals:
    // A conversion log has closed (after the grid was cleared).
    void conversionFinished(const QString& jobPath);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createBars();
    QAction* addCommand(int id, const QString& caption, const QList<QKeySequence>& keys = {});
    void onCommand(int id);
    void pickWorkMode(int mode);
    void newDownload();
    void runWizard();
    void runAutoDialog();
    void runCollectionDialog();
    // Replaces the sessions of the run by a new one that `start` starts;
    // it becomes the current session.
    bool launch(const std::string& jobPath,
                const std::function<DesktopSession::StartResult(DesktopSession&)>& start);
    // The address box's text, trimmed: where a new download's URL starts.
    QString addressText() const;
    // The URLs a collection-mode download starts from, as the wizard lists
    // them.
    QStringList collectedUrls() const;
    void sessionRefresh();
    void clearGrid();
    // The worker count changed in the general options.
    void followThreadCount(int count);
    void setCurrent(DesktopSession* session);

    DownloadOptions& download_;
    SystemOptions& system_;
    Profile& profile_;
    QMenu* optionsMenu_ = nullptr;
    SentCallGate gate_;
    SessionList sessions_;
    QtSessionHost host_;
    QHash<int, QAction*> actions_;
    DockBar* projectBar_ = nullptr;
    DockBar* outputBar_ = nullptr;
    DockBar* collectionBar_ = nullptr;
    AnchorsBarContent* collection_ = nullptr;
    PadFrame* padFrame_ = nullptr;
    WorkModeSelector* workModeSelector_ = nullptr;
    ProgressGridModel* gridModel_ = nullptr;
    ProgressGridView* gridView_ = nullptr;
    WorkspaceBar* workspace_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    std::function<void(const QString&)> opener_;
};

} // namespace lumetta::ui

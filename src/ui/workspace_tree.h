// The tree of the project bar: a fixed "Project" root with a fixed
// "Missions" child, and under "Missions" one item per crawl session of the
// run, labelled with its project name and carrying the session.
//
// A left click that selects another session's item makes that session the
// tree's current session and emits sessionPicked (the main frame moves the
// progress grid to it). Resting the mouse on a session's item shows its tip
// (sessionTip), computed at that moment so its counters are live.
//
// User-interface thread only: a session ending on its own thread removes
// its item through the SentCallGate.
#pragma once

// Complete, as signals that carry a TWebSession pointer need it.
#include "engine/web_session.h"

#include <QTreeWidget>

namespace lumetta::ui {

class WorkspaceTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 192;
    // The tree's images (16 x 16): the project, a folder, a session.
    enum Image { ProjectImage = 0, FolderImage = 1, SessionImage = 3 };

    explicit WorkspaceTree(QWidget* parent = nullptr);

    QTreeWidgetItem* projectItem() const { return project_; }
    QTreeWidgetItem* missionsItem() const { return missions_; }

    // Appends the session's item as the last child of "Missions" and
    // expands "Missions". The label is `projectName`, or when that is empty
    // the session's project name (projectNameOf). Returns the item.
    QTreeWidgetItem* addSessionItem(TWebSession* session, const QString& projectName = {});
    // Deletes the item of `session`; when it was the current session there
    // is none any more. False when the tree has no item for it.
    bool removeSessionItem(TWebSession* session);
    // The item of `session`; null when there is none.
    QTreeWidgetItem* itemOf(const TWebSession* session) const;
    // The session an item carries; null for "Project", "Missions" and null.
    static TWebSession* sessionOf(const QTreeWidgetItem* item);

    // The current session: the one whose workers report to the grid.
    void setCurrentSession(TWebSession* session) { current_ = session; }
    TWebSession* currentSession() const { return current_; }

signals:
    // Another session than the current one was picked; it is now the
    // tree's current session.
    void sessionPicked(lumetta::TWebSession* session);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The selection rule after a left click.
    void pickSelected();
    int itemCount();

    QTreeWidgetItem* project_ = nullptr;
    QTreeWidgetItem* missions_ = nullptr;
    TWebSession* current_ = nullptr;
};

} // namespace lumetta::ui

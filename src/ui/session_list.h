// The sessions of this run of the desktop program, and the current one.
//
// A session stays in the list after it has ended or been cancelled, until
// the next download replaces the list or the program ends; the workspace
// tree shows only those still running or paused. The current session is the
// one whose workers report to the progress grid; there is none while the
// program is idle.
//
// User-interface thread only.
#pragma once

#include "ui/desktop_session.h"

#include <QObject>

#include <memory>
#include <vector>

namespace lumetta::ui {

class SessionList : public QObject {
    Q_OBJECT
public:
    using Sessions = std::vector<std::unique_ptr<DesktopSession>>;

    const Sessions& sessions() const { return sessions_; }
    bool empty() const { return sessions_.empty(); }
    DesktopSession* current() const { return current_; }
    void setCurrent(DesktopSession* session);

    // Appends a session (the list owns it).
    DesktopSession& add(std::unique_ptr<DesktopSession> session);
    // The list's session that runs `session`, or null.
    DesktopSession* find(const TWebSession* session) const;
    // Stops and deletes every session (the caller holds a UiWait); no
    // current session afterwards.
    void clear();
    // Whether any session's state is not 0 (paused counts as working).
    bool anyWorking() const;

signals:
    void currentChanged(DesktopSession* current);

private:
    Sessions sessions_;
    DesktopSession* current_ = nullptr;
};

} // namespace lumetta::ui

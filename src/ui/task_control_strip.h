// The task-control strip: three image buttons that resume, suspend or
// cancel the whole current session.
//
// Each button shows a normal or a disabled image. The looks follow the
// current session's state when refreshLooks is called (the main frame calls
// it whenever the program is idle); the buttons themselves stay clickable,
// and a click asks for its action only when the current session (given with
// setCurrentSession) is in a state the action applies to:
//
//   button   looks disabled when                      a click asks when
//   resume   no session, state 1 or 4 (0, 3, 5 keep   the state is 2
//            the look it had)
//   suspend  no session, state 2                      the state is 1 or 3
//   cancel   no session                               there is a session
//
// A click on the strip's background gives the keyboard focus to the strip's
// owner (its parent widget). User-interface thread only.
#pragma once

// Complete, as signals that carry a TWebSession pointer need it.
#include "engine/web_session.h"

#include <QIcon>
#include <QWidget>

#include <array>

class QToolButton;

namespace lumetta::ui {

class TaskControlStrip : public QWidget {
    Q_OBJECT
public:
    enum class Button { Resume = 0, Suspend = 1, Cancel = 2 };
    static constexpr int RESUME_ID = 1102;
    static constexpr int SUSPEND_ID = 1001;
    static constexpr int CANCEL_ID = 1002;
    // The row the strip fills at the top of the project bar.
    static constexpr int HEIGHT = 22;

    explicit TaskControlStrip(QWidget* owner = nullptr);

    // The session whose state the clicks are checked against; null for none.
    void setCurrentSession(TWebSession* session) { current_ = session; }
    TWebSession* currentSession() const { return current_; }

    void refreshLooks(const TWebSession* current);

    bool looksDisabled(Button which) const;
    QToolButton* button(Button which) const;

    QSize sizeHint() const override;

signals:
    void resumeRequested(lumetta::TWebSession* session);
    void suspendRequested(lumetta::TWebSession* session);
    void cancelRequested(lumetta::TWebSession* session);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Face {
        QToolButton* button = nullptr;
        QIcon normal;
        QIcon disabled;
        bool looksDisabled = true;
    };

    void addButton(Button which, int id, const QString& image, const QString& tip);
    void setLook(Button which, bool disabled);
    void resumeClicked();
    void suspendClicked();
    void cancelClicked();

    std::array<Face, 3> faces_;
    TWebSession* current_ = nullptr;
};

} // namespace lumetta::ui

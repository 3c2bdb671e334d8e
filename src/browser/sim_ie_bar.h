// SimIEBar: the browser's navigation bar. One row holds the navigation
// toolbar (Back, Forward, Stop, Refresh, Home, Search: flat 24 x 24 buttons
// without text, a lighter image under the mouse), the next the "Address"
// box, a URL box with history kept in the section "History\URLS" (16
// entries), loaded when the bar is made and saved when it goes.
//
// Enter in the box asks to navigate to the text as typed (which goes to the
// top of the history); picking an entry from the list asks to navigate to
// it. showAddress puts a URL into the box.
#pragma once

#include <QFrame>
#include <QHash>

class QAction;
class QToolBar;

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class HistoryComboBox;

class SimIEBar : public QFrame {
    Q_OBJECT
public:
    // The navigation commands, in their toolbar order.
    static constexpr int BACK = 32787;
    static constexpr int FORWARD = 32788;
    static constexpr int STOP = 32778;
    static constexpr int REFRESH = 32779;
    static constexpr int HOME = 32789;
    static constexpr int SEARCH = 32790;

    // `profile` keeps the address history and must outlive the bar.
    explicit SimIEBar(Profile& profile, QWidget* parent = nullptr);
    ~SimIEBar() override;

    // The toolbar action of a navigation command, or null.
    QAction* action(int commandId) const { return actions_.value(commandId); }
    QToolBar* toolBar() const { return toolBar_; }
    HistoryComboBox* addressBox() const { return addressBox_; }

public slots:
    void showAddress(const QString& url);

signals:
    void navigateRequested(const QString& address);

private:
    void onEnter();

    Profile& profile_;
    QToolBar* toolBar_ = nullptr;
    HistoryComboBox* addressBox_ = nullptr;
    QHash<int, QAction*> actions_;
};

} // namespace lumetta::ui

// PadFrame: the main window's client area, the navigation bar on top and
// the browser view below it, 2 pixels apart. It wires the bar's buttons and
// address box to the view and keeps the box following the view.
#pragma once

#include "browser/browser_settings.h"

#include <QWidget>

#include <memory>

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class MfcieView;
class SimIEBar;
class WebBrowserControl;

class PadFrame : public QWidget {
    Q_OBJECT
public:
    // `profile` keeps the address history and must outlive the frame.
    PadFrame(Profile& profile, const BrowserSettings& settings, QWidget* parent = nullptr);
    // The same on the given browser control.
    PadFrame(Profile& profile, std::unique_ptr<WebBrowserControl> control,
             const BrowserSettings& settings, QWidget* parent = nullptr);

    SimIEBar* bar() const { return bar_; }
    MfcieView* view() const { return view_; }

private:
    void build(Profile& profile, MfcieView* view);

    SimIEBar* bar_ = nullptr;
    MfcieView* view_ = nullptr;
};

} // namespace lumetta::ui

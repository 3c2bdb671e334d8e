/*
 * Puts the navigation bar and the browser view into one widget and connects them. Both
 * constructors differ just in how they make the view, then hand it to build, which makes the bar,
 * the layout and the connections. Requests go from bar to view, and the view's address changes
 * come back to the bar's box.
 */
#include "browser/pad_frame.h"

#include "browser/mfcie_view.h"
#include "browser/sim_ie_bar.h"
#include "browser/web_browser_control.h"

#include <QAction>
#include <QVBoxLayout>

namespace lumetta::ui {

PadFrame::PadFrame(Profile& profile, const BrowserSettings& settings, QWidget* parent)
    : QWidget(parent) {
    build(profile, new MfcieView(settings, this));
}

PadFrame::PadFrame(Profile& profile, std::unique_ptr<WebBrowserControl> control,
                   const BrowserSettings& settings, QWidget* parent)
    : QWidget(parent) {
    build(profile, new MfcieView(std::move(control), settings, this));
}

void PadFrame::build(Profile& profile, MfcieView* view) {
    setObjectName(QStringLiteral("PadFrame"));
    view_ = view;
    bar_ = new SimIEBar(profile, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar_);
    layout->addWidget(view_, 1);

    const std::pair<int, void (MfcieView::*)()> commands[] = {
        {SimIEBar::BACK, &MfcieView::back}, {SimIEBar::FORWARD, &MfcieView::forward},
        {SimIEBar::STOP, &MfcieView::stop}, {SimIEBar::REFRESH, &MfcieView::refresh},
        {SimIEBar::HOME, &MfcieView::home}, {SimIEBar::SEARCH, &MfcieView::search},
    };
    // action() gives null for an id without a button, so an id listed here must also be in the
    // bar's button table.
    for (const auto& [id, slot] : commands) {
        connect(bar_->action(id), &QAction::triggered, view_, slot);
    }
    connect(bar_, &SimIEBar::navigateRequested, view_, &MfcieView::navigate);
    connect(view_, &MfcieView::addressChanged, bar_, &SimIEBar::showAddress);
}

} // namespace lumetta::ui

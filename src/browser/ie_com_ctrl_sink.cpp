/*
 * Passes the control's mouse-move and context-menu signals on to the view, holding both through
 * QPointer so that a destroyed one reads as null.
 */
#include "browser/ie_com_ctrl_sink.h"

#include "browser/mfcie_view.h"
#include "browser/web_browser_control.h"

namespace lumetta::ui {

IEComCtrlSink::~IEComCtrlSink() {
    disconnectFromDocument();
}

void IEComCtrlSink::connectTo(WebBrowserControl& control, MfcieView& view) {
    // Set before the early return, so a repeated call for the same control can still change the
    // view.
    view_ = &view;
    if (control_ == &control) {
        return;
    }
    // Without this, events of the former control would still arrive.
    disconnectFromDocument();
    control_ = &control;
    mouseMove_ =
        connect(&control, &WebBrowserControl::documentMouseMove, this, &IEComCtrlSink::onMouseMove);
    contextMenu_ = connect(&control, &WebBrowserControl::documentContextMenu, this,
                           &IEComCtrlSink::onContextMenu);
    // Leaving an element needs nothing.
    mouseOut_ = connect(&control, &WebBrowserControl::documentMouseOut, this, [] {});
}

void IEComCtrlSink::disconnectFromDocument() {
    // Handles that were never connected are harmless: disconnect just returns false.
    disconnect(mouseMove_);
    disconnect(contextMenu_);
    disconnect(mouseOut_);
    control_ = nullptr;
}

void IEComCtrlSink::onMouseMove(const ElementOffsets& offsets) {
    if (view_) {
        view_->documentMouseMove(offsets);
    }
}

void IEComCtrlSink::onContextMenu() {
    if (view_) {
        view_->documentContextMenu();
    }
}

} // namespace lumetta::ui

// IEComCtrlSink: the document event sink of collection mode. While it is
// connected to the browser control, the document's mouse moves outline the
// element under the mouse and its context-menu requests open the collection
// menu (both through the view, which knows the page and the session). It
// exists only in collection mode; the view creates and destroys it with the
// work mode.
#pragma once

#include "browser/element_offsets.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace lumetta::ui {

class MfcieView;
class WebBrowserControl;

class IEComCtrlSink : public QObject {
    Q_OBJECT
public:
    IEComCtrlSink() = default;
    ~IEComCtrlSink() override;

    // Connects to the control's document events, reporting to `view`.
    // Connecting again to the same control changes nothing.
    void connectTo(WebBrowserControl& control, MfcieView& view);
    void disconnectFromDocument();
    bool isConnected() const { return control_ != nullptr; }

private:
    void onMouseMove(const ElementOffsets& offsets);
    void onContextMenu();

    QPointer<WebBrowserControl> control_;
    QPointer<MfcieView> view_;
    QMetaObject::Connection mouseMove_;
    QMetaObject::Connection contextMenu_;
    QMetaObject::Connection mouseOut_;
};

} // namespace lumetta::ui

// PickingBridge: the object the picking script (resources/browser/
// picking.js) reaches over the web channel, in the program's own script
// world. The script calls mouseMove, contextMenu and mouseOut; the program
// tells the script through the signals whether to cancel the page's context
// menu and where to draw the outline. Nothing else is offered: the values
// the page sends are read as numbers and never run.
#pragma once

#include "browser/element_offsets.h"

#include <QObject>
#include <QVariantMap>

namespace lumetta::ui {

class PickingBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool contextMenuCancelled READ contextMenuCancelled NOTIFY contextMenuCancelledChanged)
public:
    explicit PickingBridge(QObject* parent = nullptr) : QObject(parent) {}

    bool contextMenuCancelled() const { return contextMenuCancelled_; }
    void setContextMenuCancelled(bool cancelled) {
        if (cancelled == contextMenuCancelled_) {
            return;
        }
        contextMenuCancelled_ = cancelled;
        emit contextMenuCancelledChanged(cancelled);
    }

    // Called by the script.
    Q_INVOKABLE void mouseMove(const QVariantMap& offsets) {
        if (const auto read = elementOffsetsFromVariant(offsets)) {
            emit pageMouseMove(*read);
        }
    }
    Q_INVOKABLE void contextMenu() { emit pageContextMenu(); }
    Q_INVOKABLE void mouseOut() { emit pageMouseOut(); }

signals:
    // To the script.
    void contextMenuCancelledChanged(bool cancelled);
    void outlineShown(const QVariantMap& box);
    void outlineHidden();

    // To the program (the script has no use for them).
    void pageMouseMove(const lumetta::ui::ElementOffsets& offsets);
    void pageContextMenu();
    void pageMouseOut();

private:
    bool contextMenuCancelled_ = false;
};

} // namespace lumetta::ui

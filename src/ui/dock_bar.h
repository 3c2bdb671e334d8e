// A dockable, resizable bar of the main frame: a caption strip with a small
// close button (tool tip "Hide Bar") that hides the bar, around one content
// widget.
//
// The bar remembers the size it should start with; the main frame applies
// it once the bar is docked (QMainWindow::resizeDocks).
#pragma once

#include <QDockWidget>
#include <QSize>

class QLabel;

namespace lumetta::ui {

class DockBar : public QDockWidget {
    Q_OBJECT
public:
    // `controlId` becomes the object name ("bar<id>"), which also keys the
    // bar in saved window states.
    DockBar(const QString& caption, int controlId, QSize initialSize,
            Qt::DockWidgetAreas allowedAreas, QWidget* parent = nullptr);

    QSize initialSize() const { return initialSize_; }
    void setContent(QWidget* content);
    QWidget* content() const { return widget(); }

    // Shows a hidden bar where it was (docked or floating), hides a visible one.
    void toggle();

private:
    QSize initialSize_;
};

} // namespace lumetta::ui

#include "ui/workspace_bar.h"

#include "ui/task_control_strip.h"
#include "ui/workspace_tree.h"

#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>

namespace lumetta::ui {

namespace {

// A rectangle with its size clamped at zero, so a tiny bar gives empty
// rectangles rather than inverted ones.
QRect box(int left, int top, int width, int height) {
    return {left, top, std::max(width, 0), std::max(height, 0)};
}

WorkspaceBar::Placement placementIn(Qt::DockWidgetArea area) {
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea
               ? WorkspaceBar::Placement::DockedTopBottom
               : WorkspaceBar::Placement::DockedSide;
}

} // namespace

WorkspaceBar::Layout WorkspaceBar::layoutFor(Placement placement, QSize size) {
    const int w = size.width();
    const int h = size.height();
    const int row = TaskControlStrip::HEIGHT;
    switch (placement) {
    case Placement::Floating:
        return {box(4, 4, w - 8, row), box(4, 4 + row, w - 8, h - 8 - row)};
    case Placement::DockedTopBottom:
        return {box(20, 4, w - 30, row), box(20, 4 + row, w - 30, h - 8 - row)};
    case Placement::DockedSide:
        break;
    }
    return {box(0, 3, w, row), box(0, 3 + row, w, h - 3 - row)};
}

WorkspaceBar::WorkspaceBar(QWidget* parent) : QWidget(parent) {
    strip_ = new TaskControlStrip(this);
    tree_ = new WorkspaceTree(this);
    setFocusProxy(tree_);
    setMinimumSize(60, 60);
}

void WorkspaceBar::setPlacement(Placement placement) {
    placement_ = placement;
    arrange();
}

void WorkspaceBar::followDock(QDockWidget* dock) {
    auto update = [this, dock] {
        if (dock->isFloating()) {
            setPlacement(Placement::Floating);
            return;
        }
        if (auto* frame = qobject_cast<QMainWindow*>(dock->parentWidget())) {
            setPlacement(placementIn(frame->dockWidgetArea(dock)));
        }
    };
    connect(dock, &QDockWidget::topLevelChanged, this, update);
    connect(dock, &QDockWidget::dockLocationChanged, this,
            [this](Qt::DockWidgetArea area) { setPlacement(placementIn(area)); });
    update();
}

void WorkspaceBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void WorkspaceBar::arrange() {
    const Layout layout = layoutFor(placement_, size());
    strip_->setGeometry(layout.strip);
    tree_->setGeometry(layout.tree);
}

} // namespace lumetta::ui

// The content of the project bar: the task-control strip in a 22-pixel row
// at the top and the workspace tree below it. Focus given to the bar goes to
// the tree.
//
// Where the two sit depends on where the bar is (layoutFor):
//   floating                 the strip 4 pixels from the top, left and right
//                            edges; the tree below it, 4 pixels from the
//                            left, right and bottom edges
//   docked at left or right  the strip 3 pixels below the top (the bar's
//                            caption is above), full width; the tree fills
//                            the rest
//   docked at top or bottom  strip and tree inset 20 pixels on the left and
//                            10 on the right; the strip 4 pixels from the
//                            top, the tree below it, 4 from the bottom
#pragma once

#include <QRect>
#include <QWidget>

class QDockWidget;

namespace lumetta::ui {

class TaskControlStrip;
class WorkspaceTree;

class WorkspaceBar : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Floating, DockedSide, DockedTopBottom };
    struct Layout {
        QRect strip;
        QRect tree;
    };
    static Layout layoutFor(Placement placement, QSize size);

    explicit WorkspaceBar(QWidget* parent = nullptr);

    TaskControlStrip* strip() const { return strip_; }
    WorkspaceTree* tree() const { return tree_; }

    Placement placement() const { return placement_; }
    void setPlacement(Placement placement);
    // Keeps the placement in step with `dock` (floating or docked, and
    // where) from now on.
    void followDock(QDockWidget* dock);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    TaskControlStrip* strip_ = nullptr;
    WorkspaceTree* tree_ = nullptr;
    Placement placement_ = Placement::DockedSide;
};

} // namespace lumetta::ui

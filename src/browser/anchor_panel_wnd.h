// The "Web Resource-collection" panel: the collection tree, filling it.
#pragma once

#include <QWidget>

namespace lumetta::ui {

class AnchorTree;
class Collection;

class AnchorPanelWnd : public QWidget {
    Q_OBJECT
public:
    explicit AnchorPanelWnd(Collection& collection, QWidget* parent = nullptr);

    AnchorTree* tree() const { return tree_; }

private:
    AnchorTree* tree_ = nullptr;
};

} // namespace lumetta::ui

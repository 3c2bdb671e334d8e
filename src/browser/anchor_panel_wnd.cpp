/*
 * Wraps an AnchorTree over the caller's collection in a layout without margins, so the tree fills
 * the whole widget.
 */
#include "browser/anchor_panel_wnd.h"

#include "browser/anchor_tree.h"

#include <QVBoxLayout>

namespace lumetta::ui {

AnchorPanelWnd::AnchorPanelWnd(Collection& collection, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new AnchorTree(collection, this);
    layout->addWidget(tree_);
}

} // namespace lumetta::ui

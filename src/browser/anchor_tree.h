// The tree of the "Web Resource-collection" panel: a fixed root "Pages",
// under it one node per caught page (labelled with the page's name), under
// each page node one node per caught element (labelled with its name). The
// tree and the collection change together: every catch, cut, rename and
// move here updates the collection it was given.
//
// - Catching appends nodes as last children; a catch that repeats what the
//   page holds adds nothing.
// - Labels are editable (not the root's): the new text becomes the page's
//   or the element's name; an empty text keeps the old name.
// - Resting the mouse on a page node shows its URL, on an element node its
//   name.
// - The context menu (Cut, Cut All) opens on a right click on the label of
//   the selected node, unless that is the root. A right click does not
//   change the selection.
// - A node other than the root can be dragged onto a node with the same
//   parent; it moves right after that node. The order of the page nodes and
//   of the element nodes is the order the collection pages are written in
//   (outline), not the order of the collection's lists.
//
// User-interface thread only.
#pragma once

#include "book/collection/collection_outline.h"
#include "browser/collection.h"
#include "browser/element_snapshot.h"

#include <QTreeWidget>

namespace lumetta::ui {

class AnchorTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 1046;
    enum NodeKind { RootNode = 0, PageNode = 1, ElementNode = 2 };

    explicit AnchorTree(Collection& collection, QWidget* parent = nullptr);

    QTreeWidgetItem* rootItem() const { return root_; }

    // Records `element`, caught with `catchType` on the document at
    // `documentUrl` titled `documentTitle` (both as the browser reports
    // them), as a new element node, under a new page node when no page has
    // that URL yet. False when the element repeats one the page holds (then
    // nothing changes).
    bool catchElement(int catchType, const ElementSnapshot& element, const std::string& documentUrl,
                      const std::string& documentTitle);

    static NodeKind kindOf(const QTreeWidgetItem* item);
    // The page a page node carries, the element an element node carries;
    // null for other nodes and null.
    CollectedPage* pageOf(const QTreeWidgetItem* item) const;
    static CollectedElement* elementOf(const QTreeWidgetItem* item);
    // The node of `page`; null when the collection does not hold it.
    QTreeWidgetItem* itemOfPage(const CollectedPage* page) const;
    // The selected node, or null.
    QTreeWidgetItem* selectedNode() const;

    // The pages in the order of their nodes, each with its elements in the
    // order of their nodes.
    CollectionOutline outline() const;

    // Moves `dragged` right after `target` when both have the same parent
    // and neither is the root; a page keeps its place in the collection but
    // is keyed by its new node. Returns the new node, or null when nothing
    // moved. (The drop of a mouse drag.)
    QTreeWidgetItem* moveNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    // The rectangle, in viewport coordinates, of the label of `item`.
    QRect labelRect(const QTreeWidgetItem* item) const;

public slots:
    // Cuts the selected node: an element node takes its element out of the
    // page, and the page too when that was its last element; a page node
    // takes its page out. Nothing for the root or no selection.
    void cut();
    // Cuts the selected node and all its siblings. For element nodes the
    // page stays, with no elements.
    void cutAll();

signals:
    // The collection changed (catch, cut, rename or move).
    void collectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    QTreeWidgetItem* addPageNode(std::unique_ptr<CollectedPage> page);
    void addElementNode(QTreeWidgetItem* pageNode, CollectedPage& page,
                        std::unique_ptr<CollectedElement> element);
    // Deletes an element node and its element; the page node stays.
    void removeElementNode(QTreeWidgetItem* node);
    // Deletes a page node and its page.
    void removePageNode(QTreeWidgetItem* node);
    void labelEdited(QTreeWidgetItem* item, int column);
    void showDropTarget(QTreeWidgetItem* item);
    void endDrag();

    Collection& collection_;
    QTreeWidgetItem* root_ = nullptr;
    // The node a left press fell on, the node being dragged, and the node
    // shown as the drop target.
    QTreeWidgetItem* pressed_ = nullptr;
    QTreeWidgetItem* dragged_ = nullptr;
    QTreeWidgetItem* dropTarget_ = nullptr;
    QPoint pressPos_;
};

} // namespace lumetta::ui

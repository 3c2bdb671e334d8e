/*
 * Keeps a tree widget and a Collection in step: page nodes serve as the keys under which the
 * collection finds pages, and element nodes hold the address of their element while the element
 * points back at its node. Catching, cutting, renaming and moving change both sides and then emit
 * collectionChanged. Dragging is done by hand from the press, move and release events and ends in
 * moveNode. Since pressed_, dragged_ and dropTarget_ are plain pointers to nodes, endDrag has to
 * run before such a node is deleted.
 */
#include "browser/anchor_tree.h"

#include "browser/bundled_resources.h"
#include "browser/link_gathering.h"
#include "browser/string_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace lumetta::ui {
namespace {

// Data roles of column 0: the NodeKind of a node and, on element nodes, the address of the
// CollectedElement as a quintptr.
constexpr int KIND_ROLE = Qt::UserRole + 1;
constexpr int ELEMENT_ROLE = Qt::UserRole + 2;
constexpr int CUT_COMMAND = 119;
constexpr int CUT_ALL_COMMAND = 120;

// Titles and inner texts lose the white space around them.
std::string trimmedText(std::string_view text) {
    constexpr std::string_view SPACE = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    // Only the ends are cut: for two spaces, "a b" and a newline, first is 2 and the last kept
    // position is 4, giving a length of 3. The second search cannot fail, as a character to keep
    // was found above.
    return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

// "Page%d", "Anchor%d" and the like with `number`.
std::string numberedName(QStringView key, std::size_t number) {
    return uiText(key).replace(QStringLiteral("%d"), QString::number(number)).toStdString();
}

// The new node belongs to no tree yet, so setting its data, tip and flags raises no itemChanged;
// the caller adds it to a parent, which then owns it.
QTreeWidgetItem* makeNode(const std::string& label, AnchorTree::NodeKind kind,
                          const std::string& tip) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(label)});
    item->setData(0, KIND_ROLE, kind);
    item->setToolTip(0, QString::fromStdString(tip));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* itemOfKey(TreeKey key) {
    // Keys are only ever made from the tree's own nodes.
    return static_cast<QTreeWidgetItem*>(const_cast<void*>(key));
}

} // namespace

AnchorTree::AnchorTree(Collection& collection, QWidget* parent)
    : QTreeWidget(parent), collection_(collection) {
    loadUiResources();
    setObjectName(QStringLiteral("control%1").arg(CONTROL_ID));
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    // One line per node, however many lines a caught element's text has.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Nodes are moved by this tree's own drag handling, not by the view's.
    setDragEnabled(false);
    setAcceptDrops(false);
    // Hot tracking.
    setMouseTracking(true);
    // The selection stays visible while the focus is elsewhere.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);

    root_ = new QTreeWidgetItem(QStringList{uiText(u"COLLECTION_ROOT")});
    root_->setData(0, KIND_ROLE, RootNode);
    root_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addTopLevelItem(root_);
    root_->setExpanded(true);
    connect(this, &QTreeWidget::itemChanged, this, &AnchorTree::labelEdited);
}

AnchorTree::NodeKind AnchorTree::kindOf(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return RootNode;
    }
    // A node without a stored kind reads as 0, which is RootNode, and so carries no record.
    return static_cast<NodeKind>(item->data(0, KIND_ROLE).toInt());
}

CollectedPage* AnchorTree::pageOf(const QTreeWidgetItem* item) const {
    if (item == nullptr || kindOf(item) != PageNode) {
        return nullptr;
    }
    // The node's address is the key, so this lookup needs the collection, while elementOf reads
    // what it needs from the node.
    return collection_.findPage(item);
}

CollectedElement* AnchorTree::elementOf(const QTreeWidgetItem* item) {
    if (item == nullptr || kindOf(item) != ElementNode) {
        return nullptr;
    }
    return reinterpret_cast<CollectedElement*>(item->data(0, ELEMENT_ROLE).value<quintptr>());
}

QTreeWidgetItem* AnchorTree::itemOfPage(const CollectedPage* page) const {
    return itemOfKey(collection_.keyOf(page));
}

QTreeWidgetItem* AnchorTree::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

bool AnchorTree::catchElement(int catchType, const ElementSnapshot& element,
                              const std::string& documentUrl, const std::string& documentTitle) {
    auto caught = std::make_unique<CollectedElement>();
    caught->html = element.outerHtml;
    CollectedPage* page = collection_.findPageByUrl(documentUrl);
    QTreeWidgetItem* pageNode = nullptr;
    if (page != nullptr) {
        // Checked before any node or record is added, so a repeated catch leaves tree and
        // collection untouched.
        if (page->overlapsCaught(caught->html)) {
            return false;
        }
        pageNode = itemOfPage(page);
        if (pageNode == nullptr) {
            return false;
        }
        GatherLinks(element, catchType, caught->links);
    } else {
        auto newPage = std::make_unique<CollectedPage>();
        newPage->url = documentUrl;
        newPage->name = trimmedText(documentTitle);
        if (newPage->name.empty()) {
            // The count is taken before the page is added, so an untitled page caught into an
            // empty collection gets number 0.
            newPage->name = numberedName(u"COLLECTION_PAGE_NAME", collection_.entries().size());
        }
        GatherLinks(element, catchType, caught->links);
        pageNode = addPageNode(std::move(newPage));
        page = pageOf(pageNode);
    }
    // An element without text is numbered by the elements its page holds.
    caught->name = trimmedText(element.innerText);
    // On a page holding three elements, the next one without text gets number 3.
    if (caught->name.empty()) {
        caught->name = numberedName(u"COLLECTION_ELEMENT_NAME", page->elements.size());
    }
    addElementNode(pageNode, *page, std::move(caught));
    viewport()->update();
    emit collectionChanged();
    return true;
}

QTreeWidgetItem* AnchorTree::addPageNode(std::unique_ptr<CollectedPage> page) {
    QTreeWidgetItem* node = makeNode(page->name, PageNode, page->url);
    // The page is registered under the node before the node enters the tree, so pageOf already
    // works for whoever reacts to the insertion.
    collection_.addPage(node, std::move(page));
    root_->addChild(node);
    root_->setExpanded(true);
    return node;
}

void AnchorTree::addElementNode(QTreeWidgetItem* pageNode, CollectedPage& page,
                                std::unique_ptr<CollectedElement> element) {
    QTreeWidgetItem* node = makeNode(element->name, ElementNode, element->name);
    // The links in both directions are set here: the element knows its node, and the node stores
    // the address of the element that was handed to the page. That address has to stay valid for
    // as long as the node uses it.
    element->treeItem = node;
    CollectedElement& added = page.appendElement(std::move(element));
    node->setData(0, ELEMENT_ROLE, QVariant::fromValue(reinterpret_cast<quintptr>(&added)));
    pageNode->addChild(node);
    pageNode->setExpanded(true);
}

CollectionOutline AnchorTree::outline() const {
    CollectionOutline outline;
    for (int i = 0; i < root_->childCount(); ++i) {
        const QTreeWidgetItem* pageNode = root_->child(i);
        const CollectedPage* page = pageOf(pageNode);
        if (page == nullptr) {
            continue;
        }
        CollectionOutline::Page written{page->url, page->name, {}};
        for (int j = 0; j < pageNode->childCount(); ++j) {
            if (const CollectedElement* element = elementOf(pageNode->child(j))) {
                written.elementHtml.push_back(element->html);
                for (const std::string& link : element->links) {
                    // Links for which fetchedTarget gives an empty string are left out; the links
                    // of all elements of a page run together in one list.
                    if (std::string target = fetchedTarget(link); !target.empty()) {
                        written.links.push_back(std::move(target));
                    }
                }
            }
        }
        outline.pages.push_back(std::move(written));
    }
    return outline;
}

void AnchorTree::removeElementNode(QTreeWidgetItem* node) {
    CollectedElement* element = elementOf(node);
    // The node goes first: whatever follows the selection then sees only
    // nodes whose records exist.
    delete node;
    if (element != nullptr && element->page != nullptr) {
        collection_.removeElement(*element->page, element);
    }
}

void AnchorTree::removePageNode(QTreeWidgetItem* node) {
    // Looked up first, since the node is the key; the record itself is removed only after the node
    // is gone, as in removeElementNode.
    const CollectedPage* page = pageOf(node);
    delete node;
    collection_.removePage(page);
}

void AnchorTree::cut() {
    QTreeWidgetItem* node = selectedNode();
    if (node == nullptr || node == root_) {
        return;
    }
    endDrag();
    if (kindOf(node) == ElementNode) {
        QTreeWidgetItem* pageNode = node->parent();
        const CollectedElement* element = elementOf(node);
        // The page pointer is saved because the element is gone after removeElementNode; the page
        // itself stays until removePageNode.
        const CollectedPage* page = element != nullptr ? element->page : nullptr;
        removeElementNode(node);
        if (page == nullptr || !page->elements.empty()) {
            emit collectionChanged();
            return;
        }
        // That was the last element, so the cut goes on with the page node; one collectionChanged
        // covers both removals.
        node = pageNode;
    }
    removePageNode(node);
    emit collectionChanged();
}

void AnchorTree::cutAll() {
    QTreeWidgetItem* node = selectedNode();
    if (node == nullptr || node == root_) {
        return;
    }
    endDrag();
    // The parent is saved because the selected node is itself deleted during the loop. Deleting a
    // child takes it out of its parent, so child 0 is a new node each round and the count falls to
    // zero.
    QTreeWidgetItem* parent = node->parent();
    const bool pages = parent == root_;
    while (parent->childCount() > 0) {
        if (pages) {
            removePageNode(parent->child(0));
        } else {
            removeElementNode(parent->child(0));
        }
    }
    emit collectionChanged();
}

QTreeWidgetItem* AnchorTree::moveNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (dragged == nullptr || target == nullptr || dragged == root_ || target == root_ ||
        dragged == target || dragged->parent() != target->parent()) {
        return nullptr;
    }
    QTreeWidgetItem* parent = dragged->parent();
    const CollectedPage* page = pageOf(dragged);
    // The new node carries the dragged node's label and record, and copies
    // of its element nodes in their order.
    QTreeWidgetItem* moved = dragged->clone();
    // The old node is still in place here. Dragging A onto B in A, B, C inserts at 2, giving A, B,
    // A, C, and deleting the old A leaves B, A, C.
    parent->insertChild(parent->indexOfChild(target) + 1, moved);
    // clone copied the stored element addresses, but the page key and each treeItem still name the
    // old nodes, which are deleted below; they are pointed at the copies first.
    if (page != nullptr) {
        collection_.rekeyPage(page, moved);
        for (int i = 0; i < moved->childCount(); ++i) {
            if (CollectedElement* element = elementOf(moved->child(i))) {
                element->treeItem = moved->child(i);
            }
        }
    } else if (CollectedElement* element = elementOf(moved)) {
        element->treeItem = moved;
    }
    // Expansion is kept by the view and not in the node's data, so clone does not bring it along.
    moved->setExpanded(dragged->isExpanded());
    delete dragged;
    setCurrentItem(moved);
    emit collectionChanged();
    return moved;
}

QRect AnchorTree::labelRect(const QTreeWidgetItem* item) const {
    QRect rect = visualItemRect(item);
    if (rect.isEmpty()) {
        return rect;
    }
    // The item's text is drawn with a focus-frame margin on either side.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin;
    rect.setWidth(std::min(rect.width(), width));
    return rect;
}

// Runs on itemChanged, which is also raised by the colours set in showDropTarget and by the text
// and tool tip set below. Such calls end at the comparison with the stored name, so they neither
// count as renames nor loop.
void AnchorTree::labelEdited(QTreeWidgetItem* item, int column) {
    if (column != 0) {
        return;
    }
    const QString text = item->text(0);
    std::string* name = nullptr;
    if (CollectedPage* page = pageOf(item)) {
        name = &page->name;
    } else if (CollectedElement* element = elementOf(item)) {
        name = &element->name;
    } else {
        return;
    }
    const std::string edited = text.toStdString();
    if (edited == *name) {
        return;
    }
    // An empty label keeps the old name.
    if (edited.empty()) {
        item->setText(0, QString::fromStdString(*name));
        return;
    }
    *name = edited;
    // An element's tip repeats its name, while a page's tip is its URL and stays. The name is
    // already stored, so the nested itemChanged returns early.
    if (kindOf(item) == ElementNode) {
        item->setToolTip(0, text);
    }
    emit collectionChanged();
}

void AnchorTree::mousePressEvent(QMouseEvent* event) {
    // A right click opens the context menu of the selected node; it does not
    // select the node under the mouse.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressPos_ = event->position().toPoint();
        pressed_ = itemAt(pressPos_);
    }
}

void AnchorTree::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (dragged_ != nullptr) {
        showDropTarget(itemAt(pos));
        return;
    }
    // Moves also arrive without a button, because mouse tracking is on. With a drag distance of
    // 10, a move of 6 across and 4 down adds up to 10 and starts the drag.
    if (pressed_ != nullptr && pressed_ != root_ && (event->buttons() & Qt::LeftButton) &&
        (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragged_ = pressed_;
        showDropTarget(itemAt(pos));
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void AnchorTree::mouseReleaseEvent(QMouseEvent* event) {
    if (dragged_ != nullptr && event->button() == Qt::LeftButton) {
        // Copied before endDrag clears dragged_. The target may be null or no sibling; moveNode
        // then changes nothing.
        QTreeWidgetItem* dragged = dragged_;
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        endDrag();
        moveNode(dragged, target);
        return;
    }
    pressed_ = nullptr;
    QTreeWidget::mouseReleaseEvent(event);
}

void AnchorTree::showDropTarget(QTreeWidgetItem* item) {
    if (item == dropTarget_) {
        return;
    }
    if (dropTarget_ != nullptr) {
        dropTarget_->setData(0, Qt::BackgroundRole, QVariant());
        dropTarget_->setData(0, Qt::ForegroundRole, QVariant());
    }
    dropTarget_ = item;
    if (dropTarget_ != nullptr) {
        dropTarget_->setBackground(0, palette().brush(QPalette::Active, QPalette::Highlight));
        dropTarget_->setForeground(0, palette().brush(QPalette::Active, QPalette::HighlightedText));
    }
}

void AnchorTree::endDrag() {
    showDropTarget(nullptr);
    const bool dragging = dragged_ != nullptr;
    dragged_ = nullptr;
    pressed_ = nullptr;
    if (dragging) {
        // The base class saw the press but is not given the release that ends a drag, so its state
        // is reset by hand.
        setState(QAbstractItemView::NoState);
    }
}

void AnchorTree::contextMenuEvent(QContextMenuEvent* event) {
    // Taken either way, so that no outer window offers a menu of its own.
    event->accept();
    QTreeWidgetItem* node = selectedNode();
    // Menus asked for by keyboard are left out, and the click has to hit the label, not just the
    // row.
    if (event->reason() != QContextMenuEvent::Mouse || node == nullptr || node == root_ ||
        !labelRect(node).contains(event->pos())) {
        return;
    }
    QMenu menu(this);
    menu.addAction(uiText(CUT_COMMAND), this, &AnchorTree::cut);
    menu.addAction(uiText(CUT_ALL_COMMAND), this, &AnchorTree::cutAll);
    // exec returns after the chosen action has run, and that action may have deleted node, so node
    // must not be used from here on.
    menu.exec(event->globalPos());
}

void AnchorTree::drawBranches(QPainter* painter, const QRect& rect,
                              const QModelIndex& index) const {
    // Dotted connecting lines: from each node to its parent's line, and the
    // lines of the ancestors that have later siblings, down to the root.
    QTreeWidgetItem* item = itemFromIndex(index);
    if (item != nullptr && indentation() > 0) {
        painter->save();
        QPen pen(palette().color(QPalette::Mid));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        auto hasLaterSibling = [this](QTreeWidgetItem* node) {
            const QTreeWidgetItem* parent = node->parent();
            return parent != nullptr ? parent->indexOfChild(node) < parent->childCount() - 1
                                     : indexOfTopLevelItem(node) < topLevelItemCount() - 1;
        };
        const int indent = indentation();
        const int centreY = rect.center().y();
        // Keeps the lines clear of the expand button.
        const int gap = item->childCount() > 0 ? indent / 4 : 0;
        // With an indentation of 20, the node's line runs 10 pixels left of the right edge and the
        // gap around an expand button is 5.
        int centreX = rect.right() - indent / 2;
        painter->drawLine(centreX + gap, centreY, rect.right(), centreY);
        const bool isRoot = item->parent() == nullptr;
        if (!isRoot) {
            painter->drawLine(centreX, rect.top(), centreX, centreY - gap);
        }
        if (hasLaterSibling(item)) {
            painter->drawLine(centreX, centreY + gap, centreX, rect.bottom());
        }
        for (QTreeWidgetItem* above = item->parent(); above != nullptr; above = above->parent()) {
            // Each ancestor's line lies one indentation further left; it is drawn only where a
            // later sibling follows below.
            centreX -= indent;
            if (hasLaterSibling(above)) {
                painter->drawLine(centreX, rect.top(), centreX, rect.bottom());
            }
        }
        painter->restore();
    }
    // Comes last, so the expand button is painted over the dotted lines.
    QTreeWidget::drawBranches(painter, rect, index);
}

} // namespace lumetta::ui

/*
 * Builds the collection bar as a vertical splitter of two folding panels and keeps the lower one
 * in step with the upper one. A change of the tree's current item hands the element it carries to
 * the list panel, and changes reported by either panel leave through the one collectionChanged
 * signal. Catching, cutting and the outline are passed on to the tree. The tree panel is built on
 * the collection member, so the panels must be gone before that member is destroyed.
 */
#include "browser/anchors_bar_content.h"

#include "browser/anchor_list_wnd.h"
#include "browser/anchor_panel_wnd.h"
#include "browser/anchor_tree.h"
#include "browser/string_table.h"

#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// The panels' first sizes: "Web Resource-collection" 70, "URL List" 15
// (the bar shares its height between them in that ratio).
constexpr int TREE_PANEL_HEIGHT = 70;
constexpr int LIST_PANEL_HEIGHT = 15;

// A panel with a title strip; clicking the strip folds the panel down to
// the strip and unfolds it again.
class FoldingPanel : public QWidget {
public:
    // Takes `content` over as a child. The strip's checked state stands for "open", so a new panel
    // starts unfolded with the arrow down.
    FoldingPanel(const QString& title, QWidget* content, QWidget* parent)
        : QWidget(parent), content_(content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        strip_ = new QToolButton(this);
        strip_->setText(title);
        strip_->setCheckable(true);
        strip_->setChecked(true);
        strip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        strip_->setArrowType(Qt::DownArrow);
        strip_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        strip_->setAutoRaise(true);
        strip_->setAutoFillBackground(true);
        strip_->setBackgroundRole(QPalette::Button);
        layout->addWidget(strip_);
        content_->setParent(this);
        layout->addWidget(content_, 1);
    }

    QToolButton* strip() const { return strip_; }
    bool isOpen() const { return strip_->isChecked(); }

    // After a click the strip has toggled itself already and setChecked changes nothing. Called
    // from elsewhere, setChecked emits toggled but not clicked, so the click handler does not run
    // again.
    void setOpen(bool open) {
        strip_->setChecked(open);
        strip_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(open);
        // Hiding the content alone would leave the splitter free to keep the panel tall. The cap
        // at the strip's height gives the room to the other panel, and QWIDGETSIZE_MAX lifts the
        // cap again.
        setMaximumHeight(open ? QWIDGETSIZE_MAX : strip_->sizeHint().height());
    }

private:
    QToolButton* strip_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace

AnchorsBarContent::AnchorsBarContent(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panels_ = new QSplitter(Qt::Vertical, this);
    // Dragging the handle cannot squeeze a panel to nothing, so its strip stays within reach.
    panels_->setChildrenCollapsible(false);
    treePanel_ = new AnchorPanelWnd(collection_);
    listPanel_ = new AnchorListWnd();
    auto* treeFold = new FoldingPanel(uiText(u"PANEL_RESOURCE_COLLECTION"), treePanel_, panels_);
    auto* listFold = new FoldingPanel(uiText(u"PANEL_URL_LIST"), listPanel_, panels_);
    panels_->addWidget(treeFold);
    panels_->addWidget(listFold);
    panels_->setStretchFactor(0, TREE_PANEL_HEIGHT);
    panels_->setStretchFactor(1, LIST_PANEL_HEIGHT);
    // QSplitter spreads the room it has by the weight of these sizes: 850 pixels to share become
    // about 700 and 150, as far as the panels' own size limits allow.
    panels_->setSizes({TREE_PANEL_HEIGHT, LIST_PANEL_HEIGHT});
    layout->addWidget(panels_);

    for (FoldingPanel* fold : {treeFold, listFold}) {
        connect(fold->strip(), &QToolButton::clicked, this, [this, fold](bool open) {
            fold->setOpen(open);
            // An unfolded panel gets its share of the bar back.
            if (open) {
                panels_->setSizes({TREE_PANEL_HEIGHT, LIST_PANEL_HEIGHT});
            }
        });
    }

    AnchorTree* tree = treePanel_->tree();
    connect(tree, &QTreeWidget::currentItemChanged, this, &AnchorsBarContent::showSelectedElement);
    connect(tree, &AnchorTree::collectionChanged, this, [this] {
        // A cut may have taken the element shown.
        if (listPanel_->element() != AnchorTree::elementOf(treePanel_->tree()->currentItem())) {
            showSelectedElement();
        }
        // Sent after the list panel has been brought up to date, so a listener finds both panels
        // showing the same element.
        emit collectionChanged();
    });
    connect(listPanel_, &AnchorListWnd::linksChanged, this, &AnchorsBarContent::collectionChanged);
    connect(listPanel_, &AnchorListWnd::navigateRequested, this,
            &AnchorsBarContent::navigateRequested);
}

AnchorsBarContent::~AnchorsBarContent() {
    // The panels refer to the collection: they go while it still exists.
    delete panels_;
}

AnchorTree* AnchorsBarContent::tree() const {
    return treePanel_->tree();
}

// Panel 0 is the tree and 1 the list, after the order of the addWidget calls. The cast relies on
// the splitter holding nothing but FoldingPanels; an index out of range gives null.
QWidget* AnchorsBarContent::panelStrip(int panel) const {
    auto* fold = static_cast<FoldingPanel*>(panels_->widget(panel));
    return fold != nullptr ? fold->strip() : nullptr;
}

CollectionOutline AnchorsBarContent::outline() const {
    return tree()->outline();
}

void AnchorsBarContent::catchElement(int catchType, const ElementSnapshot& element,
                                     const QString& documentUrl, const QString& documentTitle) {
    tree()->catchElement(catchType, element, documentUrl.toStdString(),
                         documentTitle.toStdString());
}

void AnchorsBarContent::cut() {
    tree()->cut();
}

// Reads the tree's current item instead of the signal's arguments, so the collectionChanged
// handler can call it too.
void AnchorsBarContent::showSelectedElement() {
    listPanel_->showElement(AnchorTree::elementOf(tree()->currentItem()));
}

} // namespace lumetta::ui

// What the collection bar ("Page-collection") holds: two stacked panels
// with title strips that fold each panel away, "Web Resource-collection"
// (the collection tree) above "URL List" (the links of the element selected
// in the tree). It owns the collection, which lives as long as the bar.
//
// Selecting a node in the tree lists the links of the element it carries
// (none for a page node or the root). Everything done in either panel
// changes the collection at once; collectionChanged follows every change.
// User-interface thread only.
#pragma once

#include "book/collection/collection_outline.h"
#include "browser/collection.h"
#include "browser/element_snapshot.h"

#include <QWidget>

#include <string>
#include <vector>

class QSplitter;

namespace lumetta::ui {

class AnchorListWnd;
class AnchorPanelWnd;
class AnchorTree;

class AnchorsBarContent : public QWidget {
    Q_OBJECT
public:
    explicit AnchorsBarContent(QWidget* parent = nullptr);
    ~AnchorsBarContent() override;

    const Collection& collection() const { return collection_; }
    AnchorTree* tree() const;
    AnchorListWnd* urlListPanel() const { return listPanel_; }
    // The title strips of the two panels, which fold them.
    QWidget* panelStrip(int panel) const;

    // The number of caught pages.
    int pageCount() const { return collection_.count(); }
    // The caught pages' URLs, in the order they were first caught.
    std::vector<std::string> pageUrlList() const { return collection_.pageUrlList(); }
    // Every caught link as a URL line of depth 1, page by page in the order
    // they were first caught, elements in catch order.
    std::vector<std::string> linkList() const { return collection_.linkList(); }
    // The pages and their elements in the order of the tree's nodes.
    CollectionOutline outline() const;

public slots:
    // Records an element the browser caught (catch type 0..3) on the
    // document at `documentUrl` titled `documentTitle`.
    void catchElement(int catchType, const lumetta::ui::ElementSnapshot& element,
                      const QString& documentUrl, const QString& documentTitle);
    // Cuts the selected node of the tree (the Delete key of the main window).
    void cut();

signals:
    void collectionChanged();
    // A line of the URL list was double-clicked: open `url` in the browser.
    void navigateRequested(const QString& url);

private:
    void showSelectedElement();

    Collection collection_;
    QSplitter* panels_ = nullptr;
    AnchorPanelWnd* treePanel_ = nullptr;
    AnchorListWnd* listPanel_ = nullptr;
};

} // namespace lumetta::ui

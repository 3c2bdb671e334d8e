// The "URL List" panel: the links of the element selected in the collection
// tree, in a check list under a count header, with three buttons along the
// bottom ("Select All", "Unselect", "Cut").
//
// The header reads "URL Number:%d " with the number of links when an
// element with links is shown, "URL Number:0" otherwise. Cut takes the
// checked links out of the element; an element left without links stays
// in the collection. Layout: the buttons sit in the bottom 21 pixels, the
// header takes the top 16 pixels of the rest and the list what remains.
//
// The panel shows an element but does not own it: whoever selects it makes
// sure a removed element is no longer shown (showElement with another one
// or null).
#pragma once

#include "browser/collected_page.h"

#include <QWidget>

class QHeaderView;
class QStandardItemModel;
class QToolButton;

namespace lumetta::ui {

class AnchorUrlsList;

class AnchorListWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int HEADER_HEIGHT = 16;
    static constexpr int BUTTON_STRIP_HEIGHT = 21;
    static constexpr int BUTTON_WIDTH = 70;
    static constexpr int BUTTON_HEIGHT = 20;
    static constexpr int SELECT_ALL_ID = 1049;
    static constexpr int UNSELECT_ID = 1050;
    static constexpr int CUT_ID = 1047;

    explicit AnchorListWnd(QWidget* parent = nullptr);

    // Lists the links of `element`; null (a page or the root selected, or
    // nothing) gives an empty list.
    void showElement(CollectedElement* element);
    CollectedElement* element() const { return element_; }

    AnchorUrlsList* list() const { return list_; }
    QHeaderView* header() const { return header_; }
    QString headerText() const;
    QToolButton* button(int id) const;

    QSize minimumSizeHint() const override;

public slots:
    void checkAll();
    void uncheckAll();
    // Takes the links of the checked lines out of the element shown.
    void cutChecked();

signals:
    void navigateRequested(const QString& url);
    // Links were taken out of the element shown.
    void linksChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refill();
    void layoutPanel();

    CollectedElement* element_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QHeaderView* header_ = nullptr;
    AnchorUrlsList* list_ = nullptr;
    QToolButton* selectAll_ = nullptr;
    QToolButton* unselect_ = nullptr;
    QToolButton* cut_ = nullptr;
};

} // namespace lumetta::ui

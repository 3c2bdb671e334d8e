/*
 * Shows the links of one collected element as checkable lines and lets the user strike some of
 * them out of that element. showElement stores a borrowed pointer, and refill copies the links
 * into the list and their count into the header, so the lines are a snapshot that only a new
 * refill brings up to date. Checking works on the lines alone; cutChecked is where the element's
 * own links change, after which it refills and tells listeners. Line positions and link positions
 * must agree for that step.
 */
#include "browser/anchor_list_wnd.h"

#include "browser/anchor_urls_list.h"
#include "browser/bundled_resources.h"
#include "browser/string_table.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>

namespace lumetta::ui {
namespace {

constexpr int SELECT_ALL_TIP = 134;
constexpr int UNSELECT_TIP = 145;
constexpr int CUT_TIP = 143;
constexpr int BUTTON_IMAGE_SIZE = 12;
constexpr double BUTTON_FONT_STEP = 0.5;
constexpr double MIN_BUTTON_POINT_SIZE = 6.0;

QToolButton* makeButton(QWidget* parent, int id, QStringView caption, int tip,
                        const QString& image) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("control%1").arg(id));
    button->setText(uiText(caption));
    button->setToolTip(uiText(tip));
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(BUTTON_IMAGE_SIZE, BUTTON_IMAGE_SIZE));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // The caption and its image must fit the fixed size: the font gets
    // smaller until they do (down to a readable floor).
    QFont font = button->font();
    // With a 9 point font the sizes tried are 8.5, 8 and so on down to 6, where the next step
    // would fall below the floor. A font sized in pixels reports -1 points and is left as it is.
    while (button->sizeHint().width() > AnchorListWnd::BUTTON_WIDTH &&
           font.pointSizeF() - BUTTON_FONT_STEP >= MIN_BUTTON_POINT_SIZE) {
        font.setPointSizeF(font.pointSizeF() - BUTTON_FONT_STEP);
        button->setFont(font);
    }
    button->setFixedSize(AnchorListWnd::BUTTON_WIDTH, AnchorListWnd::BUTTON_HEIGHT);
    return button;
}

} // namespace

AnchorListWnd::AnchorListWnd(QWidget* parent) : QWidget(parent) {
    loadUiResources();
    // A model with one column and no rows is enough for a header view that stands without a table;
    // its only label carries the count.
    headerModel_ = new QStandardItemModel(0, 1, this);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setModel(headerModel_);
    header_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setStretchLastSection(true);
    header_->setSectionsClickable(false);
    header_->setFixedHeight(HEADER_HEIGHT);
    list_ = new AnchorUrlsList(this);
    selectAll_ = makeButton(this, SELECT_ALL_ID, u"URL_LIST_SELECT_ALL", SELECT_ALL_TIP,
                            QStringLiteral(":/collection/select_all.svg"));
    unselect_ = makeButton(this, UNSELECT_ID, u"URL_LIST_UNSELECT", UNSELECT_TIP,
                           QStringLiteral(":/collection/unselect.svg"));
    cut_ =
        makeButton(this, CUT_ID, u"URL_LIST_CUT", CUT_TIP, QStringLiteral(":/collection/cut.svg"));
    connect(selectAll_, &QToolButton::clicked, this, &AnchorListWnd::checkAll);
    connect(unselect_, &QToolButton::clicked, this, &AnchorListWnd::uncheckAll);
    connect(cut_, &QToolButton::clicked, this, &AnchorListWnd::cutChecked);
    connect(list_, &AnchorUrlsList::navigateRequested, this, &AnchorListWnd::navigateRequested);
    refill();
}

QString AnchorListWnd::headerText() const {
    return headerModel_->headerData(0, Qt::Horizontal).toString();
}

QToolButton* AnchorListWnd::button(int id) const {
    switch (id) {
    case SELECT_ALL_ID:
        return selectAll_;
    case UNSELECT_ID:
        return unselect_;
    case CUT_ID:
        return cut_;
    }
    return nullptr;
}

void AnchorListWnd::showElement(CollectedElement* element) {
    element_ = element;
    refill();
}

void AnchorListWnd::refill() {
    // setLinks rebuilds the lines, so a refill also drops the check marks.
    list_->setLinks(element_ != nullptr ? element_->links : std::vector<std::string>{});
    const std::size_t links = element_ != nullptr ? element_->links.size() : 0;
    const QString text =
        links > 0 ? uiText(u"URL_LIST_COUNT").replace(QStringLiteral("%d"), QString::number(links))
                  : uiText(u"URL_LIST_COUNT_NONE");
    headerModel_->setHorizontalHeaderLabels({text});
}

void AnchorListWnd::checkAll() {
    list_->setAllChecked(true);
}

void AnchorListWnd::uncheckAll() {
    list_->setAllChecked(false);
}

void AnchorListWnd::cutChecked() {
    if (element_ == nullptr) {
        return;
    }
    // checkedRows lists rows in ascending order, which the walk from the back relies on. With
    // links a, b, c, d and rows 1 and 3, d goes first and then b, leaving a and c.
    const std::vector<int> rows = list_->checkedRows();
    // The lines were filled from the links in order: row i is link i. Taken
    // out from the back so the earlier positions stay valid.
    bool removed = false;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Guards against lines left over from a longer set of links, should the element have lost
        // some since the last refill.
        if (*row < static_cast<int>(element_->links.size())) {
            element_->links.erase(element_->links.begin() + *row);
            removed = true;
        }
    }
    if (!removed) {
        return;
    }
    refill();
    layoutPanel();
    emit linksChanged();
}

QSize AnchorListWnd::minimumSizeHint() const {
    // Room for the three buttons side by side, 210 pixels, and for about two lines of text in the
    // list.
    return {3 * BUTTON_WIDTH, HEADER_HEIGHT + BUTTON_STRIP_HEIGHT + 2 * fontMetrics().height()};
}

void AnchorListWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void AnchorListWnd::layoutPanel() {
    const int width = this->width();
    const int listArea = std::max(0, height() - BUTTON_STRIP_HEIGHT);
    header_->setGeometry(0, 0, width, std::min(HEADER_HEIGHT, listArea));
    list_->setGeometry(0, HEADER_HEIGHT, width, std::max(0, listArea - HEADER_HEIGHT));
    // At a height of 200 the list area is 179 pixels, the list gets 163 of them from y 16 on, and
    // the buttons start at 180, one pixel below the list area.
    const int buttonTop = listArea + (BUTTON_STRIP_HEIGHT - BUTTON_HEIGHT);
    int left = 0;
    for (QToolButton* button : {selectAll_, unselect_, cut_}) {
        button->move(left, buttonTop);
        left += BUTTON_WIDTH;
    }
}

} // namespace lumetta::ui

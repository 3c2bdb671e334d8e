/*
 * Shows links as checkable lines and hands out the double-clicked link or the rows that are
 * checked. setLinks rebuilds the lines, so rows follow the order of the given links until the next
 * call. It also measures the widest line, which updateGeometries turns into the horizontal scroll
 * range.
 */
#include "browser/anchor_urls_list.h"

#include "browser/string_table.h"

#include <QScrollBar>

#include <algorithm>

namespace lumetta::ui {
namespace {

constexpr int LINK_ROLE = Qt::UserRole + 1;

} // namespace

AnchorUrlsList::AnchorUrlsList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("control%1").arg(CONTROL_ID));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        emit navigateRequested(item->data(LINK_ROLE).toString());
    });
}

void AnchorUrlsList::setLinks(const std::vector<std::string>& links) {
    clear();
    horizontalExtent_ = 0;
    const QString tip = uiText(u"URL_LIST_TIP");
    for (const std::string& link : links) {
        const QString text = QString::fromStdString(link);
        auto* item = new QListWidgetItem(text);
        item->setData(LINK_ROLE, text);
        item->setToolTip(tip + text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        addItem(item);
        // A quarter is added to the measured width: a text of 100 pixels asks for 125.
        horizontalExtent_ =
            std::max(horizontalExtent_, fontMetrics().horizontalAdvance(text) * 5 / 4);
    }
    // Applies the new extent at once.
    updateGeometries();
}

QString AnchorUrlsList::linkAt(int row) const {
    const QListWidgetItem* line = item(row);
    // item gives null for a row outside the list.
    return line != nullptr ? line->data(LINK_ROLE).toString() : QString();
}

std::vector<int> AnchorUrlsList::checkedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->checkState() == Qt::Checked) {
            rows.push_back(row);
        }
    }
    return rows;
}

void AnchorUrlsList::setAllChecked(bool checked) {
    for (int row = 0; row < count(); ++row) {
        item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void AnchorUrlsList::updateGeometries() {
    QListWidget::updateGeometries();
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // Set after the base class call so that this range is the one that holds. With an extent of
    // 500 and a viewport of 300, the bar runs from 0 to 200.
    bar->setRange(0, std::max(0, horizontalExtent_ - width));
    bar->setPageStep(width);
}

} // namespace lumetta::ui

/*
 * Paints a percentage cell in layers: background, filled bar, then text on top.
 */
#include "ui/progress_bar_delegate.h"

#include "ui/progress_grid_model.h"

#include <QPainter>

#include <algorithm>

namespace lumetta::ui {

int ProgressBarDelegate::filledWidth(int width, int percent) {
    const int clamped = std::clamp(percent, 0, MAXIMUM);
    // Multiplying before dividing keeps the precision, and long long keeps the product from
    // overflowing. The result rounds down: width 50 at 33 percent gives 1650 / 100 = 16.
    return static_cast<int>(static_cast<long long>(std::max(width, 0)) * clamped / MAXIMUM);
}

void ProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const int percent = index.data(ProgressGridModel::PercentRole).toInt();
    const QRect cell = option.rect;
    // The painter is shared with the view's other cells, so the pen and font set below must be
    // undone.
    painter->save();
    painter->fillRect(cell, BACKGROUND);
    // The bar sits one pixel inside the cell, so rows stay apart.
    const QRect bar = cell.adjusted(1, 1, -1, -1);
    // A cell two pixels wide or high has nothing left inside the margin and gets no bar.
    if (bar.width() > 0 && bar.height() > 0) {
        QRect filled = bar;
        filled.setWidth(filledWidth(bar.width(), percent));
        painter->fillRect(filled, HIGHLIGHT);
    }
    painter->setPen(TEXT);
    painter->setFont(option.font);
    painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

} // namespace lumetta::ui

// Draws the PROGRESS cell of a progress grid row as a progress bar: the
// row's percentage (the model's ProgressGridModel::PercentRole, 0..100) as
// a filled part of the cell, with the percentage as text over it.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace lumetta::ui {

class ProgressBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MAXIMUM = 100;
    static inline const QColor BACKGROUND{220, 250, 220};
    static inline const QColor TEXT{0, 0, 100};
    static inline const QColor HIGHLIGHT{250, 220, 250};

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The width of the filled part of a bar `width` pixels wide at `percent`
    // (clamped to 0..MAXIMUM).
    static int filledWidth(int width, int percent);
};

} // namespace lumetta::ui

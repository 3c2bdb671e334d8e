// The offsets the page reports for the element under the mouse, and the
// highlight rectangle computed from them.
#pragma once

#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace lumetta::ui {

struct ElementOffsets {
    int offsetLeft = 0;
    int offsetTop = 0;
    int offsetWidth = 0;
    int offsetHeight = 0;
    // offsetLeft and offsetTop of each element up the offset-parent chain,
    // nearest first.
    std::vector<QPoint> parentOffsets;
    int bodyOffsetLeft = 0;
    int bodyOffsetTop = 0;
};

// The element's place in the body's coordinates: its own offsets, plus the
// offsets of every offset parent, less the body's offsets.
QRect highlightRectangle(const ElementOffsets& offsets);

// Reads the offsets from what the page script sends (numbers under the
// names of ElementOffsets; "parents" a list of [left, top] pairs). Anything
// missing or not a number reads as 0; nothing when `value` holds no
// element at all. At most MAX_OFFSET_PARENTS parents are read.
std::optional<ElementOffsets> elementOffsetsFromVariant(const QVariantMap& value);

inline constexpr int MAX_OFFSET_PARENTS = 256;

} // namespace lumetta::ui

Q_DECLARE_METATYPE(lumetta::ui::ElementOffsets)

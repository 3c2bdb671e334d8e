/*
 * Turns the numbers reported for an element into bounded integers and adds them up to its
 * rectangle in the body's coordinates. Each number is limited when read, the sums run in 64 bits,
 * and the position is limited once more before it becomes an int.
 */
#include "browser/element_offsets.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumetta::ui {
namespace {

// Page values are bounded so that sums of a few hundred of them stay far
// inside int.
constexpr double LARGEST_OFFSET = 1 << 22;

// The finite test must come before the cast, since clamp lets NaN through and converting NaN to
// int is undefined. 1.5 reads as 2, 1e9 as 4194304, and infinity as 0.
int offsetNumber(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::round(number), -LARGEST_OFFSET, LARGEST_OFFSET));
}

// Half of int's range leaves room for QRect, which stores the right edge as left + width - 1.
int clampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min() / 2,
                                                std::numeric_limits<int>::max() / 2));
}

} // namespace

// With offsetLeft 10, parents at 20 and 5 and a body offset of 8, left is 10 + 20 + 5 - 8 = 27.
// Negative sizes become 0.
QRect highlightRectangle(const ElementOffsets& offsets) {
    int64_t left = offsets.offsetLeft;
    int64_t top = offsets.offsetTop;
    for (const QPoint& parent : offsets.parentOffsets) {
        left += parent.x();
        top += parent.y();
    }
    left -= offsets.bodyOffsetLeft;
    top -= offsets.bodyOffsetTop;
    return QRect(clampToInt(left), clampToInt(top), std::max(0, offsets.offsetWidth),
                 std::max(0, offsets.offsetHeight));
}

std::optional<ElementOffsets> elementOffsetsFromVariant(const QVariantMap& value) {
    if (value.isEmpty()) {
        return std::nullopt;
    }
    ElementOffsets offsets;
    offsets.offsetLeft = offsetNumber(value.value(QStringLiteral("offsetLeft")));
    offsets.offsetTop = offsetNumber(value.value(QStringLiteral("offsetTop")));
    offsets.offsetWidth = offsetNumber(value.value(QStringLiteral("offsetWidth")));
    offsets.offsetHeight = offsetNumber(value.value(QStringLiteral("offsetHeight")));
    offsets.bodyOffsetLeft = offsetNumber(value.value(QStringLiteral("bodyOffsetLeft")));
    offsets.bodyOffsetTop = offsetNumber(value.value(QStringLiteral("bodyOffsetTop")));
    const QVariantList parents = value.value(QStringLiteral("parents")).toList();
    for (const QVariant& parent : parents) {
        // With 256 parents, the element and the body, at most 258 values of up to 4194304 are
        // added: 1082130432, still inside int.
        if (static_cast<int>(offsets.parentOffsets.size()) >= MAX_OFFSET_PARENTS) {
            break;
        }
        // QList::value gives an invalid variant past the end, so a missing half of a pair reads as
        // 0.
        const QVariantList pair = parent.toList();
        offsets.parentOffsets.emplace_back(offsetNumber(pair.value(0)),
                                           offsetNumber(pair.value(1)));
    }
    return offsets;
}

} // namespace lumetta::ui

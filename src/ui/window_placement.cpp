#include "ui/window_placement.h"

#include <algorithm>

namespace lumetta::ui {

QRect placeMainWindow(const QRect& desktop, const QSize& created) {
    const int width = desktop.width();
    const int height = desktop.height();
    // W / H == 1.6 exactly, in integers: 5 W == 8 H.
    const QSize size = (5 * width == 8 * height) ? created : PLACED_WINDOW_SIZE;
    const int x = std::max(0, (width - size.width()) / 2);
    const int y = std::max(0, (height - size.height()) / 2);
    return QRect(desktop.topLeft() + QPoint(x, y), size);
}

} // namespace lumetta::ui

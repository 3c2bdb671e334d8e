// Where the main window opens.
//
// On a desktop whose width is exactly 1.6 times its height the window keeps
// the size it was created with and is centred; on any other desktop it gets
// 800 x 500 pixels, centred, with each coordinate clamped at 0.
#pragma once

#include <QRect>
#include <QSize>

namespace lumetta::ui {

inline constexpr QSize PLACED_WINDOW_SIZE{800, 500};

QRect placeMainWindow(const QRect& desktop, const QSize& created);

} // namespace lumetta::ui

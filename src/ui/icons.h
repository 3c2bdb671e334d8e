// The desktop program's own images (resources/icons/, compiled in under
// ":/icons/"): the six main toolbar buttons, each in a normal and a
// disabled look, the bars' "Hide Bar" close button and the program icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace lumetta::ui {

// The main toolbar's buttons, in toolbar order.
enum class ToolbarImage {
    NewDownload,     // 57600
    RecentDownload,  // 32775
    GeneralOptions,  // 32772
    DownloadOptions, // 32773
    OnlineTutorial,  // 117
    SessionRefresh,  // 32794
};
inline constexpr int TOOLBAR_IMAGE_COUNT = 6;

// The size of a toolbar image (and of the toolbar's icons).
inline constexpr QSize TOOLBAR_IMAGE_SIZE{30, 33};
// The size of the "Hide Bar" close button image.
inline constexpr QSize HIDE_BAR_IMAGE_SIZE{13, 13};

// The resource path of a toolbar image's normal or disabled look.
QString toolbarImagePath(ToolbarImage image, bool disabled);

// A toolbar button's image at TOOLBAR_IMAGE_SIZE.
QPixmap toolbarPixmap(ToolbarImage image, bool disabled);

// The button's icon: the normal look, and the disabled look for the
// disabled state (a toolbar shows it when the command is disabled).
QIcon toolbarIcon(ToolbarImage image);

// The image of the bars' close button.
QIcon hideBarIcon();

// The program icon (window icon, About box).
QIcon appIcon();

} // namespace lumetta::ui

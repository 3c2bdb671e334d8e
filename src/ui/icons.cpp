#include "ui/icons.h"

#include "browser/bundled_resources.h"

#include <QImage>
#include <QImageReader>

namespace lumetta::ui {
namespace {

const char* const TOOLBAR_IMAGE_NAMES[TOOLBAR_IMAGE_COUNT] = {
    "new_download",     "recent_download", "general_options",
    "download_options", "online_tutorial", "session_refresh",
};

// Renders an image at `size` pixels (device-independent), sharp on the
// screen's pixel ratio. The images are SVG, drawn by Qt's SVG image format
// plugin at the size asked; an image that cannot be read gives a
// transparent pixmap of that size.
QPixmap render(const QString& path, QSize size, qreal pixelRatio = 1.0) {
    loadUiResources();
    QImageReader reader(path);
    reader.setScaledSize(size * pixelRatio);
    QImage image = reader.read();
    if (image.isNull()) {
        image = QImage(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

} // namespace

QString toolbarImagePath(ToolbarImage image, bool disabled) {
    const int index = static_cast<int>(image);
    return QStringLiteral(":/icons/%1%2.svg")
        .arg(QLatin1String(TOOLBAR_IMAGE_NAMES[index]),
             disabled ? QStringLiteral("_disabled") : QString());
}

QPixmap toolbarPixmap(ToolbarImage image, bool disabled) {
    return render(toolbarImagePath(image, disabled), TOOLBAR_IMAGE_SIZE);
}

QIcon toolbarIcon(ToolbarImage image) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(render(toolbarImagePath(image, false), TOOLBAR_IMAGE_SIZE, ratio),
                       QIcon::Normal);
        icon.addPixmap(render(toolbarImagePath(image, true), TOOLBAR_IMAGE_SIZE, ratio),
                       QIcon::Disabled);
    }
    return icon;
}

QIcon hideBarIcon() {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(render(QStringLiteral(":/icons/hide_bar.svg"), HIDE_BAR_IMAGE_SIZE, ratio));
    }
    return icon;
}

QIcon appIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(render(QStringLiteral(":/icons/lumetta.svg"), QSize(side, side)));
    }
    return icon;
}

} // namespace lumetta::ui

/*
 * Replaces Qt's own title bar with a strip holding the caption and a hide button, and passes
 * content and visibility on to QDockWidget.
 */
#include "ui/dock_bar.h"

#include "ui/icons.h"
#include "browser/string_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lumetta::ui {
namespace {

// The caption strip: the bar's caption and its hide button.
QWidget* makeCaptionStrip(DockBar* bar, const QString& caption) {
    auto* strip = new QWidget(bar);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, strip);
    label->setObjectName(QStringLiteral("caption"));
    // Stretch 1 gives the caption all spare width, which keeps the button at the right edge.
    layout->addWidget(label, 1);
    auto* hide = new QToolButton(strip);
    hide->setObjectName(QStringLiteral("hideBar"));
    hide->setAutoRaise(true);
    hide->setIcon(hideBarIcon());
    hide->setIconSize(QSize(13, 13));
    hide->setToolTip(uiText(u"HIDE_BAR"));
    QObject::connect(hide, &QToolButton::clicked, bar, &QDockWidget::hide);
    layout->addWidget(hide);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Button);
    return strip;
}

} // namespace

DockBar::DockBar(const QString& caption, int controlId, QSize initialSize,
                 Qt::DockWidgetAreas allowedAreas, QWidget* parent)
    : QDockWidget(caption, parent), initialSize_(initialSize) {
    // QMainWindow's saveState and restoreState match docks by object name, so ids must be unique
    // within a frame and stay the same between runs: id 12 gives "bar12".
    setObjectName(QStringLiteral("bar%1").arg(controlId));
    setAllowedAreas(allowedAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    // With a custom title bar Qt draws no close button of its own, so the strip's button takes
    // that part.
    setTitleBarWidget(makeCaptionStrip(this, caption));
}

void DockBar::setContent(QWidget* content) {
    setWidget(content);
}

void DockBar::toggle() {
    setVisible(!isVisible());
}

} // namespace lumetta::ui

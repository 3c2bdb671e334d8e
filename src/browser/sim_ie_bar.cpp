/*
 * Builds the navigation bar: a toolbar made from a table of command ids and image names, above a
 * labelled address box. Button texts come from the string table by the same ids, and the actions
 * are kept in a hash so that the owner can connect them. The address history is read from the
 * profile in the constructor and written back in the destructor, while Enter or a pick from the
 * list leaves the bar as navigateRequested.
 */
#include "browser/sim_ie_bar.h"

#include "browser/bundled_resources.h"
#include "browser/history_combo_box.h"
#include "browser/string_table.h"
#include "job/url_history.h"

#include <QAction>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

constexpr int ADDRESS_LABEL = 757;
constexpr QSize BUTTON_IMAGE_SIZE(24, 24);

struct NavigationButton {
    int id;
    const char* image;
};

constexpr NavigationButton NAVIGATION_BUTTONS[] = {
    {SimIEBar::BACK, "back"},       {SimIEBar::FORWARD, "forward"}, {SimIEBar::STOP, "stop"},
    {SimIEBar::REFRESH, "refresh"}, {SimIEBar::HOME, "home"},       {SimIEBar::SEARCH, "search"},
};

// Draws the SVG at the pixel size for the screen ratio: 24 x 24 at 1.0, 48 x 48 at 2.0. An image
// that cannot be read becomes a transparent one of the same size, so the button keeps its place.
QImage renderImage(const char* name, qreal ratio) {
    QImageReader reader(QStringLiteral(":/browser/%1.svg").arg(QLatin1String(name)));
    reader.setScaledSize(BUTTON_IMAGE_SIZE * ratio);
    QImage image = reader.read();
    if (image.isNull()) {
        image = QImage(BUTTON_IMAGE_SIZE * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The image under the mouse: the same drawing lit up.
QImage hotImage(QImage image) {
    QPainter painter(&image);
    // SourceAtop keeps the alpha of the drawing, so the tint colours the drawn shape and leaves
    // the transparent background clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), QColor(255, 236, 160, 90));
    return image;
}

QIcon buttonIcon(const char* name) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage normal = renderImage(name, ratio);
        QPixmap normalPixmap = QPixmap::fromImage(normal);
        // With ratio 2.0 the 48-pixel pixmap counts as 24 logical pixels; without this it would be
        // taken for a larger image.
        normalPixmap.setDevicePixelRatio(ratio);
        QPixmap hotPixmap = QPixmap::fromImage(hotImage(normal));
        hotPixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(normalPixmap, QIcon::Normal);
        icon.addPixmap(hotPixmap, QIcon::Active);
    }
    return icon;
}

} // namespace

SimIEBar::SimIEBar(Profile& profile, QWidget* parent) : QFrame(parent), profile_(profile) {
    // The resources must be loaded before the button images and texts below are looked up.
    loadUiResources();
    setFrameStyle(QFrame::Panel | QFrame::Raised);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("navigationToolBar"));
    toolBar_->setIconSize(BUTTON_IMAGE_SIZE);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setMovable(false);
    for (const NavigationButton& button : NAVIGATION_BUTTONS) {
        QAction* action = toolBar_->addAction(buttonIcon(button.image), commandTip(button.id));
        action->setObjectName(QString::number(button.id));
        action->setToolTip(commandTip(button.id));
        action->setStatusTip(commandPrompt(button.id));
        actions_.insert(button.id, action);
    }

    addressBox_ = new HistoryComboBox(this);
    addressBox_->setObjectName(QStringLiteral("addressBox"));
    addressBox_->setMinimumWidth(200);
    addressBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The section and the maximum are set before loadHistoryList, which takes just the profile.
    addressBox_->setHistorySection(BROWSER_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
    addressBox_->loadHistoryList(profile_);
    addressBox_->addCurrentText();
    connect(addressBox_->lineEdit(), &QLineEdit::returnPressed, this, &SimIEBar::onEnter);
    connect(addressBox_, &QComboBox::textActivated, this, &SimIEBar::navigateRequested);

    auto* label = new QLabel(uiText(ADDRESS_LABEL), this);
    label->setBuddy(addressBox_);

    auto* addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(4, 0, 4, 0);
    addressRow->addWidget(label);
    addressRow->addWidget(addressBox_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 4);
    layout->setSpacing(2);
    layout->addWidget(toolBar_);
    layout->addLayout(addressRow);
}

SimIEBar::~SimIEBar() {
    // The box is a child widget, deleted by the base class after this body, so it can still be
    // used here. The text left in it joins the history before the save.
    addressBox_->addCurrentText();
    addressBox_->saveHistoryList(profile_);
}

void SimIEBar::showAddress(const QString& url) {
    // Setting the edit text does not emit textActivated or returnPressed, so following the view's
    // address starts no new navigation.
    addressBox_->setEditText(url);
}

void SimIEBar::onEnter() {
    // The text is copied before the history is touched, and is sent untrimmed; trimming serves
    // just to ignore a blank box.
    const QString typed = addressBox_->currentText();
    if (typed.trimmed().isEmpty()) {
        return;
    }
    addressBox_->addCurrentText();
    emit navigateRequested(typed);
}

} // namespace lumetta::ui

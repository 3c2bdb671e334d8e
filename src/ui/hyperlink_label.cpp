/*
 * Draws link-like text and confines its pointing cursor and its click to the rectangle the text
 * fills. textRect() computes that rectangle afresh from font, alignment and contents rectangle, so
 * it stays right after a resize or a new text.
 */
#include "ui/hyperlink_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QStyle>

namespace lumetta::ui {

HyperlinkLabel::HyperlinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    // Without tracking, Qt sends move events only while a button is held, so the cursor would not
    // change on plain hovering.
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HyperlinkLabel::setTarget(const QString& text, const QUrl& target) {
    setText(text);
    setToolTip(target.toDisplayString());
    target_ = target;
}

QRect HyperlinkLabel::textRect() const {
    const QSize size = fontMetrics().size(Qt::TextSingleLine, text());
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void HyperlinkLabel::mouseMoveEvent(QMouseEvent* event) {
    const bool overText = textRect().contains(event->position().toPoint());
    setCursor(overText ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QLabel::mouseMoveEvent(event);
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !textRect().contains(event->position().toPoint()) ||
        target_.isEmpty()) {
        return;
    }
    // Sent before the opener runs, and also when opening is switched off.
    emit activated(target_);
    if (opensTarget_) {
        QDesktopServices::openUrl(target_);
    }
}

void HyperlinkLabel::leaveEvent(QEvent* event) {
    setCursor(Qt::ArrowCursor);
    QLabel::leaveEvent(event);
}

} // namespace lumetta::ui

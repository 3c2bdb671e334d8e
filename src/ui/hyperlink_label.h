// HyperlinkLabel: a line of text that works as a link, for the About box.
//
// The text is drawn in blue (RGB(0,0,255)) with an underlined copy of the
// widget's font. The cursor is a pointing hand while the mouse is over the
// text itself and the arrow elsewhere on the label; a left click on the
// text emits activated() and, unless switched off, opens the target with
// the desktop's opener (QDesktopServices::openUrl).
#pragma once

#include <QLabel>
#include <QUrl>

namespace lumetta::ui {

class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit HyperlinkLabel(QWidget* parent = nullptr);

    void setTarget(const QString& text, const QUrl& target);
    QUrl target() const { return target_; }

    // Whether a click opens the target (on by default; tests switch it off).
    void setOpensTarget(bool opens) { opensTarget_ = opens; }

    // Where the text is drawn, in the label's coordinates.
    QRect textRect() const;

signals:
    void activated(const QUrl& target);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl target_;
    bool opensTarget_ = true;
};

} // namespace lumetta::ui

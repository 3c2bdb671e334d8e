#include "ui/keyboard_indicators.h"

#include "browser/string_table.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace lumetta::ui {
namespace {

const char* const LED_SUFFIXES[] = {"::capslock", "::numlock", "::scrolllock"};
const char16_t* const PANE_TEXTS[] = {u"INDICATOR_CAPS", u"INDICATOR_NUM", u"INDICATOR_SCRL"};

// A brightness file holds a decimal number and a line feed; anything that
// does not start with a positive number counts as off.
bool brightnessLit(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    const int value = file.read(32).trimmed().toInt(&ok);
    return ok && value > 0;
}

} // namespace

KeyboardIndicators::KeyboardIndicators(QWidget* parent, const QString& ledFolder, int intervalMs)
    : QWidget(parent), ledFolder_(ledFolder) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int lock = CapsLock; lock <= ScrollLock; ++lock) {
        auto* pane = new QLabel(this);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Wide enough for its text, so the status bar does not move when a
        // lock goes on or off.
        const QString text = uiText(QStringView(PANE_TEXTS[lock]));
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
        layout->addWidget(pane);
        panes_[lock] = pane;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &KeyboardIndicators::refresh);
    timer_->start();
    refresh();
}

bool KeyboardIndicators::lockLit(const QString& ledFolder, Lock lock) {
    const QDir folder(ledFolder);
    const QStringList leds =
        folder.entryList({QStringLiteral("*") + QLatin1String(LED_SUFFIXES[lock])},
                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& led : leds) {
        if (brightnessLit(folder.filePath(led + QStringLiteral("/brightness")))) {
            return true;
        }
    }
    return false;
}

void KeyboardIndicators::refresh() {
    for (int lock = CapsLock; lock <= ScrollLock; ++lock) {
        const bool lit = lockLit(ledFolder_, static_cast<Lock>(lock));
        panes_[lock]->setText(lit ? uiText(QStringView(PANE_TEXTS[lock])) : QString());
    }
}

} // namespace lumetta::ui

// KeyboardIndicators: the status bar's CAPS, NUM and SCRL panes.
//
// Linux tells a program the lock keys' state through the keyboard LEDs in
// sysfs: /sys/class/leds/<device>::capslock/brightness (numlock,
// scrolllock alike), non-zero while the lock is on. The panes read them on
// a timer and show their text while a lock is on and nothing otherwise.
// Where there are no such LEDs (a virtual display, a remote session, a
// machine without a keyboard LED device) the panes stay blank.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace lumetta::ui {

class KeyboardIndicators : public QWidget {
    Q_OBJECT
public:
    enum Lock { CapsLock, NumLock, ScrollLock };

    static constexpr int DEFAULT_INTERVAL_MS = 500;

    // Reads the LEDs under `ledFolder` (normally /sys/class/leds) every
    // `intervalMs` milliseconds, and once at once.
    explicit KeyboardIndicators(QWidget* parent = nullptr,
                                const QString& ledFolder = QStringLiteral("/sys/class/leds"),
                                int intervalMs = DEFAULT_INTERVAL_MS);

    // Whether some LED "<device>::<lock>" under `ledFolder` is lit.
    static bool lockLit(const QString& ledFolder, Lock lock);

    QLabel* pane(Lock lock) const { return panes_[lock]; }

    // Reads the LEDs now and updates the panes.
    void refresh();

private:
    QString ledFolder_;
    QLabel* panes_[3] = {};
    QTimer* timer_ = nullptr;
};

} // namespace lumetta::ui

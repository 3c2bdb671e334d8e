// "Waiting for choice": a text and a countdown that ends the dialog with OK
// when it runs out, unless the user answers first (the shut-down after a
// download asks with it).
//
// The countdown runs in tenths of a second from seconds × 10: one tick at
// once when the dialog opens, then one every 100 ms. A tick lowers the
// count by one and shows it in the bar and, in whole seconds, in the label;
// the tick after the count has reached 0 ends the dialog as OK does.
//
// User-interface thread only. exec() gives Accepted for OK or a count run
// out, Rejected for Cancel (or the close box, or Escape).
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class CountdownDialog;
}

namespace lumetta::ui {

class CountdownDialog : public QDialog {
    Q_OBJECT
public:
    CountdownDialog(const QString& text, int seconds, QWidget* parent = nullptr);
    ~CountdownDialog() override;

    static constexpr int TICK_MS = 100;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();

    std::unique_ptr<Ui::CountdownDialog> form_;
    QTimer ticks_;
    int tenthsLeft_ = 0;
    bool started_ = false;
};

} // namespace lumetta::ui

/*
 * Counts down in a form built from a generated layout and accepts the dialog when time runs out.
 * The first show event starts the timer, and each tick updates the bar and the label from one
 * counter of tenths.
 */
#include "ui/countdown_dialog.h"

#include "browser/string_table.h"
#include "ui_countdown_dialog.h"

#include <QPushButton>

#include <algorithm>

namespace lumetta::ui {

CountdownDialog::CountdownDialog(const QString& text, int seconds, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::CountdownDialog>()),
      tenthsLeft_(std::max(seconds, 0) * 10) {
    form_->setupUi(this);
    setWindowTitle(uiText(u"COUNTDOWN_TITLE"));
    form_->text1028->setPlainText(text);
    form_->progress1023->setRange(0, tenthsLeft_);
    form_->progress1023->setValue(tenthsLeft_);
    form_->buttons->button(QDialogButtonBox::Ok)->setText(uiText(u"COUNTDOWN_OK"));
    form_->buttons->button(QDialogButtonBox::Cancel)->setText(uiText(u"COUNTDOWN_CANCEL"));
    connect(form_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ticks_.setInterval(TICK_MS);
    connect(&ticks_, &QTimer::timeout, this, &CountdownDialog::tick);
}

// Defined here because unique_ptr needs the complete form type to delete it.
CountdownDialog::~CountdownDialog() = default;

void CountdownDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again carries on its count without an extra tick.
    if (started_) {
        return;
    }
    started_ = true;
    tick();
    ticks_.start();
}

void CountdownDialog::tick() {
    if (tenthsLeft_ == 0) {
        ticks_.stop();
        accept();
        return;
    }
    --tenthsLeft_;
    // Integer division drops the tenths: starting from 30 seconds, the first tick leaves 299 and
    // shows 29.
    form_->seconds1083->setText(uiText(u"COUNTDOWN_SECONDS").arg(tenthsLeft_ / 10));
    form_->progress1023->setValue(tenthsLeft_);
}

} // namespace lumetta::ui

// Answers the modal message boxes of a test: while the object lives, a
// timer looks for a QMessageBox that is the active modal widget, records
// its text and closes it with OK. Destroying the object stops the timer, so
// an answer never outlives the test that asked for it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace lumetta::ui::test {

class MessageAnswerer {
public:
    MessageAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            texts_ << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }

    // The texts of the boxes answered so far, oldest first.
    const QStringList& texts() const { return texts_; }
    // The last text answered, empty when none was.
    QString last() const { return texts_.isEmpty() ? QString() : texts_.back(); }

private:
    QTimer timer_;
    QStringList texts_;
};

} // namespace lumetta::ui::test

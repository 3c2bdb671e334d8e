// "Waiting for choice": one tick at once on opening, OK when the time runs
// out, the user's answer otherwise.
#include "ui/countdown_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using lumetta::ui::CountdownDialog;

// Covers the three ways the dialog can stand: just opened, answered by the user, and run out. The
// child widgets are found by object name, so those names are part of what is tested.
class CountdownDialogTest : public QObject {
    Q_OBJECT
private slots:
    void thirtySecondsShowTwentyNineAtOnce() {
        CountdownDialog dialog("Your computer will be shut down.", 30);
        // No event loop runs between show() and the checks, so the first tick has to come from the
        // opening itself.
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Waiting for choice"));
        QCOMPARE(dialog.findChild<QLabel*>("seconds1083")->text(), QString("29 s"));
        const auto* bar = dialog.findChild<QProgressBar*>("progress1023");
        QCOMPARE(bar->minimum(), 0);
        // The bar has ten steps for a second: 30 seconds give 300, and the first tick leaves 299.
        // The label shows whole seconds, and 299 tenths rounded down are 29.
        QCOMPARE(bar->maximum(), 300);
        QCOMPARE(bar->value(), 299);
        const auto* text = dialog.findChild<QPlainTextEdit*>("text1028");
        QCOMPARE(text->toPlainText(), QString("Your computer will be shut down."));
        QVERIFY(text->isReadOnly());
        dialog.reject();
    }

    void theUserAnswersFirst_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
    }
    void theUserAnswersFirst() {
        QFETCH(int, button);
        QFETCH(int, result);
        CountdownDialog dialog("text", 30);
        // Queued before exec(), which blocks; the click then happens inside the dialog's own event
        // loop.
        QTimer::singleShot(0, &dialog, [&] {
            auto* dialogs = QApplication::activeModalWidget();
            QVERIFY(dialogs != nullptr);
            auto* box = dialogs->findChild<QDialogButtonBox*>("buttons");
            QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)),
                              Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), result);
    }

    void endsWithOkWhenTheTimeRunsOut() {
        CountdownDialog dialog("text", 1);
        // Should the countdown never end, the test fails instead of waiting.
        bool stoppedByGuard = false;
        // The guard's reject() would also make exec() return Rejected. With the dialog as context
        // object, the timer is dropped when the dialog is destroyed.
        QTimer::singleShot(60000, &dialog, [&] {
            stoppedByGuard = true;
            dialog.reject();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(!stoppedByGuard);
        // The widgets keep their last state after exec() returns, so the final tick can be read
        // here.
        QCOMPARE(dialog.findChild<QLabel*>("seconds1083")->text(), QString("0 s"));
        QCOMPARE(dialog.findChild<QProgressBar*>("progress1023")->value(), 0);
    }
};

QTEST_MAIN(CountdownDialogTest)
#include "countdown_dialog_test.moc"

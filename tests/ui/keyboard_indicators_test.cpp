// The CAPS, NUM and SCRL panes, read from a fake folder of keyboard LEDs
// laid out as /sys/class/leds is.
#include "ui/keyboard_indicators.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetta::ui;

namespace {

// Makes the LED's folder if needed and replaces its brightness file, so a second call for the same
// LED changes its state. The file is closed on return, so the new value can be read at once. A
// failed check leaves just this helper; the test is marked as failed but its caller goes on.
void setLed(const QString& folder, const QString& led, const QByteArray& brightness) {
    QVERIFY(QDir(folder).mkpath(led));
    QFile file(folder + "/" + led + "/brightness");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(brightness);
}

// The order CAPS, NUM, SCRL is the one the expected lists are written in.
QStringList paneTexts(const KeyboardIndicators& indicators) {
    return {indicators.pane(KeyboardIndicators::CapsLock)->text(),
            indicators.pane(KeyboardIndicators::NumLock)->text(),
            indicators.pane(KeyboardIndicators::ScrollLock)->text()};
}

} // namespace

class KeyboardIndicatorsTest : public QObject {
    Q_OBJECT
private slots:
    void lockStates_data() {
        QTest::addColumn<QStringList>("leds");  // "name=brightness"
        QTest::addColumn<QStringList>("panes"); // CAPS, NUM, SCRL
        QTest::newRow("no leds") << QStringList{} << QStringList{"", "", ""};
        // The zero for NUM must be read as off; that the LED exists is not enough.
        QTest::newRow("caps on, num off")
            << QStringList{"input3::capslock=1\n", "input3::numlock=0\n"}
            << QStringList{"CAPS", "", ""};
        // Other numbers than 1 count as on too: 255 lights the SCRL pane.
        QTest::newRow("all on") << QStringList{"input3::capslock=1\n", "input3::numlock=1\n",
                                               "input3::scrolllock=255\n"}
                                << QStringList{"CAPS", "NUM", "SCRL"};
        // One lit LED is enough, even though the first keyboard reports 0 for the same key.
        QTest::newRow("any of two keyboards")
            << QStringList{"input3::numlock=0\n", "input9::numlock=1\n"}
            << QStringList{"", "NUM", ""};
        // Four entries that must light nothing: a word instead of a number, an empty file, an LED
        // of another device and a keyboard LED that has no pane.
        QTest::newRow("not a number, empty, other leds")
            << QStringList{"input3::capslock=on\n", "input3::numlock=", "phy0-led=1\n",
                           "input3::kana=1\n"}
            << QStringList{"", "", ""};
    }

    void lockStates() {
        QFETCH(QStringList, leds);
        QFETCH(QStringList, panes);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& led : leds) {
            // Split at the equals sign: "input3::numlock=" gives the name and an empty brightness,
            // which still creates the file.
            const qsizetype equals = led.indexOf('=');
            setLed(folder.path(), led.left(equals), led.mid(equals + 1).toUtf8());
        }
        // The panes are compared without running the event loop, so the constructor has to take
        // the first reading itself.
        KeyboardIndicators indicators(nullptr, folder.path());
        QCOMPARE(paneTexts(indicators), panes);
    }

    // The panes follow the LEDs on their timer.
    void followsChanges() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        setLed(folder.path(), "input3::capslock", "0\n");
        KeyboardIndicators indicators(nullptr, folder.path(), 20);
        QCOMPARE(paneTexts(indicators), (QStringList{"", "", ""}));
        setLed(folder.path(), "input3::capslock", "1\n");
        setLed(folder.path(), "input3::scrolllock", "1\n");
        // Retried because a tick may fall between the two writes, or while a file is cut to
        // nothing, and then sees one lock or none. The final state counts.
        QTRY_COMPARE_WITH_TIMEOUT(paneTexts(indicators), (QStringList{"CAPS", "", "SCRL"}), 10000);
        // Turning one LED off must clear its own pane and leave SCRL lit.
        setLed(folder.path(), "input3::capslock", "0\n");
        QTRY_COMPARE_WITH_TIMEOUT(paneTexts(indicators), (QStringList{"", "", "SCRL"}), 10000);
    }

    void missingFolderLeavesPanesBlank() {
        // A folder that does not exist is treated like one without LEDs.
        KeyboardIndicators indicators(nullptr, "/nonexistent/leds");
        QCOMPARE(paneTexts(indicators), (QStringList{"", "", ""}));
    }
};

QTEST_MAIN(KeyboardIndicatorsTest)
#include "keyboard_indicators_test.moc"

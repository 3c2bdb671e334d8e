// The URL box with history: its limit, letter case, what it stores, and
// its keys while the list is dropped down.
#include "browser/history_combo_box.h"
#include "job/profile_memory.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

using namespace lumetta;
using namespace lumetta::ui;

// Drives the combo box as a user would: set the edit text, call addCurrentText, read the items
// back with the newest at index 0. setHistorySection comes first in each test, because it gives
// the profile section and the limit that the later calls work with. What is saved goes through a
// MemoryProfile, so a second box given the same profile plays the part of a later run. The
// keyboard tests show the box first and send keys either to it or to the view of its popup.
class HistoryComboBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheSixteenNewestAndStoresThem() {
        MemoryProfile profile;
        HistoryComboBox box;
        box.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
        box.loadHistoryList(profile);
        // One add more than the limit: site1 is the oldest and drops off, so site17 ends at index
        // 0 and site2 at 17 - 2 = 15.
        for (int i = 1; i <= 17; ++i) {
            box.setEditText(QStringLiteral("http://site%1.test/").arg(i));
            box.addCurrentText();
        }
        QCOMPARE(box.count(), 16);
        QCOMPARE(box.itemText(0), QStringLiteral("http://site17.test/"));
        QCOMPARE(box.itemText(15), QStringLiteral("http://site2.test/"));
        QVERIFY(box.saveHistoryList(profile));

        HistoryComboBox again;
        again.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
        again.loadHistoryList(profile);
        QCOMPARE(again.count(), 16);
        QCOMPARE(again.itemText(0), QStringLiteral("http://site17.test/"));
        // Reads the profile directly, which pins the key "#0" for the newest entry and not just
        // the round trip.
        QCOMPARE(profile.readText(OUTPUT_URL_HISTORY_SECTION, "#0").value_or(""),
                 std::string("http://site17.test/"));
    }

    void anEntryInOtherLetterCaseMovesUpWithTheNewSpelling() {
        MemoryProfile profile;
        HistoryComboBox box;
        box.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
        for (const char* url : {"http://a.test/Docs/", "http://b.test/"}) {
            box.setEditText(QString::fromLatin1(url));
            box.addCurrentText();
        }
        box.setEditText(QStringLiteral("http://A.test/docs/"));
        box.addCurrentText();
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.itemText(0), QStringLiteral("http://A.test/docs/"));
        QCOMPARE(box.currentText(), QStringLiteral("http://A.test/docs/"));
    }

    void typedTextIsNeitherCompletedNorAddedByItself() {
        HistoryComboBox box;
        box.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
        box.setEditText(QStringLiteral("http://example.test/long/path"));
        box.addCurrentText();
        // With the edit empty, the keys typed below are its whole text. They are a prefix of the
        // stored entry, so a completion would show up as extra characters.
        box.setEditText(QString());
        box.show();
        box.setFocus();
        QVERIFY(box.completer() == nullptr);
        QTest::keyClicks(&box, "http://ex");
        QCOMPARE(box.currentText(), QStringLiteral("http://ex"));
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.count(), 1);
    }

    void keysWhileTheListIsDroppedDown() {
        HistoryComboBox box;
        box.setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
        box.setEditText(QStringLiteral("http://only.test/"));
        box.addCurrentText();
        box.show();
        box.setEditText(QStringLiteral("http://typed"));
        box.lineEdit()->setSelection(7, 5);

        // Enter closes the list and keeps the typed text and its selection.
        box.showPopup();
        QTRY_VERIFY(box.view()->isVisible());
        QTest::keyClick(box.view(), Qt::Key_Return);
        QTRY_VERIFY(!box.view()->isVisible());
        QCOMPARE(box.currentText(), QStringLiteral("http://typed"));
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("typed"));

        // Up with one selected entry puts it into the edit, all selected.
        box.showPopup();
        QTRY_VERIFY(box.view()->isVisible());
        // Row 0 is the only entry, so Up cannot move further and must deliver the current row
        // itself.
        box.view()->setCurrentIndex(box.model()->index(0, 0));
        QTest::keyClick(box.view(), Qt::Key_Up);
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("http://only.test/"));
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("http://only.test/"));
        box.hidePopup();
    }
};

QTEST_MAIN(HistoryComboBoxTest)
#include "history_combo_box_test.moc"

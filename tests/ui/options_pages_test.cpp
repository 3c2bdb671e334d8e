// The five options pages on records of their own: each page's open and
// store round trip, the enabling rules, and the refusals of the download
// page with their messages.
#include "job/option_tables.h"
#include "ui/download_options_page.h"
#include "ui/file_types_page.h"
#include "ui/general_options_page.h"
#include "ui/message_answer.h"
#include "ui/page_modify_page.h"
#include "ui/proxy_page.h"
#include "ui_download_options_page.h"
#include "ui_file_types_page.h"
#include "ui_general_options_page.h"
#include "ui_page_modify_page.h"
#include "ui_proxy_page.h"

#include <QSignalSpy>
#include <QTest>

#include <tuple>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::ui::test::MessageAnswerer;

namespace {

// Ties the fields by reference so that two records compare with one `==`. The tuple must not
// outlive its record, and the record to compare with has to be a real copy taken earlier. A new
// field has to be added here, or the tests that compare whole records will not notice when a page
// changes it.
auto fields(const DownloadOptions& o) {
    return std::tie(o.ENABLE_LIMIT, o.PROXY_ENABLE, o.DOWN_MODE, o.DOWN_LAY, o.ENABLE_EDIT,
                    o.MAX_TOTLE_SIZE, o.MAX_FILE_SIZE, o.MAX_FILE_NUM, o.MODIFY_DEF, o.CLEAR_SCRIPT,
                    o.CLEAR_NOSCRIPT, o.CLEAR_LOAD, o.CLEAR_UNLOAD, o.CLEAR_MOUSE_CLICK,
                    o.CLEAR_MOUSE_LEAVE, o.CLEAR_MOUSE_ENTER, o.CLEAR_MOUSE_OVER, o.CLEAR_MOUSE_OUT,
                    o.CLEAR_MOUSE_DOWN, o.DOWN_TYPES, o.PROXY_NAME, o.USER_NAME, o.USER_PASSWORD,
                    o.URL_PHRASE);
}

// The same for the system record, kept as an overload so that the tests call fields() on either
// kind.
auto fields(const SystemOptions& o) {
    return std::tie(o.THREAD_NUM, o.CONNECT_WAIT_TIME, o.CONNECT_TRY, o.RECORD_NUM, o.APP_WORK_MODE,
                    o.DOWN_MODE, o.MACHINE_SHUTDOWN, o.USE_WARZARD, o.ASK_BEFORE_CLOSE,
                    o.FULL_TEXT_SEARCH);
}

// A system record in auto mode. The download page tests need it because in collection mode,
// APP_WORK_MODE 0, opening that page sets DOWN_MODE to 1 and disables the other three modes.
SystemOptions autoMode() {
    SystemOptions system;
    system.APP_WORK_MODE = 1;
    return system;
}

// Both messages are compared in full with what the page shows, so spelling, punctuation and spaces
// have to match the page's text exactly.
const QString RANGE_MESSAGE = QStringLiteral("Enter an integer between 1 and 1000000.");
const QString PHRASE_MESSAGE = QStringLiteral("In this download mode,string can't be emply ");

} // namespace

// Most tests follow one pattern: fill a record, build a page on it, open() to load the controls,
// change them through form(), store() and look at the record. Control numbers are unique within
// one form only: control1025 is the depth list on the download page and the proxy name on the
// proxy page, so a number says nothing without its page.
class OptionsPagesTest : public QObject {
    Q_OBJECT
private slots:
    // --- general page ---

    void generalRoundTripKeepsTheRecord_data() {
        // The first three columns are indexes into the option tables, not the counts or seconds
        // themselves. The outputs column is a bit set: 1 for control1088, 2 for control1089 and 4
        // for the EPUB box.
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("flags"); // shut-down, wizard, ask, full-text as bits 0..3
        // Flags 0b1010 read from the lowest bit: shut-down 0, wizard 1, ask 0, full-text 1.
        QTest::newRow("defaults") << 3 << 4 << 2 << 3 << 0b1010;
        QTest::newRow("first entries, no output") << 0 << 0 << 0 << 0 << 0b0000;
        QTest::newRow("last entries, every output") << 4 << 6 << 4 << 7 << 0b1111;
        QTest::newRow("chm and epub only") << 1 << 5 << 3 << 5 << 0b0110;
        // The sum is made before the streaming operator applies, so the cell holds 20. Bit 4
        // checks the EPUB box, and bit 16, which has no box on the page, must survive the store.
        QTest::newRow("epub only, a higher bit kept") << 2 << 1 << 1 << 4 + 16 << 0b0001;
    }
    // Opens the page on each row, checks what the controls show and stores without touching
    // anything. The record must come back equal field by field.
    void generalRoundTripKeepsTheRecord() {
        QFETCH(int, threads);
        QFETCH(int, timeout);
        QFETCH(int, retries);
        QFETCH(int, outputs);
        QFETCH(int, flags);
        SystemOptions system;
        system.THREAD_NUM = threads;
        system.CONNECT_WAIT_TIME = timeout;
        system.CONNECT_TRY = retries;
        system.DOWN_MODE = outputs;
        system.RECORD_NUM = 37;
        system.MACHINE_SHUTDOWN = flags & 1;
        system.USE_WARZARD = (flags >> 1) & 1;
        system.ASK_BEFORE_CLOSE = (flags >> 2) & 1;
        system.FULL_TEXT_SEARCH = (flags >> 3) & 1;
        // Copied before the page exists, because the page writes into `system` itself.
        const SystemOptions before = system;
        GeneralOptionsPage page(system, false);
        page.open();
        const auto& f = page.form();
        // The list shows the table's value while the record keeps its index, so an index of 4 for
        // the threads appears as 20.
        QCOMPARE(f.control1034->currentText(), QString::number(THREAD_COUNTS[threads]));
        QCOMPARE(f.control1035->currentText(), QString::number(CONNECT_TIMEOUTS[timeout]));
        QCOMPARE(f.control1036->currentText(), QString::number(CONNECT_RETRIES[retries]));
        QCOMPARE(f.control1088->isChecked(), (outputs & 1) != 0);
        QCOMPARE(f.control1089->isChecked(), (outputs & 2) != 0);
        QCOMPARE(f.convertToEpub->isChecked(), (outputs & 4) != 0);
        QCOMPARE(f.fullTextSearch->isChecked(), system.FULL_TEXT_SEARCH != 0);
        QCOMPARE(f.control1042->text(), QStringLiteral("37"));
        // The ask box is usable only while the wizard is in use, whatever its own value is.
        QCOMPARE(f.control1141->isEnabled(), system.USE_WARZARD != 0);
        QVERIFY(page.store());
        QVERIFY(fields(system) == fields(before));
    }

    // Changes the controls between open and store, so the values checked at the end cannot simply
    // be those the record started with.
    void generalStoresWhatTheControlsHold() {
        SystemOptions system;
        GeneralOptionsPage page(system, false);
        page.open();
        const auto& f = page.form();
        f.control1034->setCurrentIndex(0);
        f.control1035->setCurrentIndex(6);
        f.control1036->setCurrentIndex(4);
        f.control1088->setChecked(false);
        f.control1089->setChecked(true);
        f.convertToEpub->setChecked(true);
        f.fullTextSearch->setChecked(false);
        f.control1069->setChecked(true);
        f.control1042->clear();
        QVERIFY(page.store());
        QCOMPARE(system.THREAD_NUM, 0);
        QCOMPARE(system.CONNECT_WAIT_TIME, 6);
        QCOMPARE(system.CONNECT_TRY, 4);
        // The box cleared above takes its bit out, leaving the two outputs that were checked.
        QCOMPARE(system.DOWN_MODE, OUTPUT_TEXT | OUTPUT_EPUB);
        QCOMPARE(system.FULL_TEXT_SEARCH, 0);
        QCOMPARE(system.MACHINE_SHUTDOWN, 1);
        QCOMPARE(system.RECORD_NUM, 0); // an empty box is not a number
    }

    // Each index lies outside its table: far past the end, below zero, and one past the last
    // entry, 4. Opening selects the default entry instead, and storing writes that index back over
    // the bad one.
    void generalIndexOutsideItsTableSelectsTheDefault() {
        SystemOptions system;
        system.THREAD_NUM = 9;
        system.CONNECT_WAIT_TIME = -1;
        system.CONNECT_TRY = 5;
        GeneralOptionsPage page(system, false);
        page.open();
        QVERIFY(page.store());
        QCOMPARE(system.THREAD_NUM, DEFAULT_THREAD_NUM);
        QCOMPARE(system.CONNECT_WAIT_TIME, DEFAULT_CONNECT_WAIT_TIME);
        QCOMPARE(system.CONNECT_TRY, DEFAULT_CONNECT_TRY);
    }

    // A current session locks the thread count, so the second row ends after the checks on the
    // disabled controls and the silent store.
    void threadListFollowsTheSession_data() {
        QTest::addColumn<bool>("sessionCurrent");
        QTest::newRow("no session") << false;
        QTest::newRow("session current") << true;
    }
    void threadListFollowsTheSession() {
        QFETCH(bool, sessionCurrent);
        SystemOptions system;
        GeneralOptionsPage page(system, sessionCurrent);
        // The spy is attached before open(), so a signal sent while the controls are being filled
        // would be counted too and break the check for 0.
        QSignalSpy resized(&page, &GeneralOptionsPage::threadCountChanged);
        page.open();
        QCOMPARE(page.form().control1034->isEnabled(), !sessionCurrent);
        QCOMPARE(page.form().control1085->isEnabled(), !sessionCurrent);
        QVERIFY(page.store()); // unchanged index: the grid keeps its size
        QCOMPARE(resized.count(), 0);
        if (sessionCurrent) {
            return;
        }
        page.form().control1034->setCurrentIndex(4);
        QVERIFY(page.store());
        QCOMPARE(system.THREAD_NUM, 4);
        QCOMPARE(resized.count(), 1);
        // The signal carries the number of threads, not the list index: index 4 was chosen and 20
        // arrives.
        QCOMPARE(resized.at(0).at(0).toInt(), 20);
    }

    // Covers two rules at once: the ask box writes to the record as soon as it is clicked, and
    // control1118, the wizard box, decides whether the ask box can be used.
    void wizardBoxRulesTheQueryBox() {
        SystemOptions system;
        system.USE_WARZARD = 1;
        system.ASK_BEFORE_CLOSE = 0;
        GeneralOptionsPage page(system, false);
        page.show();
        page.open();
        const auto& f = page.form();
        QVERIFY(page.isOpened());
        QVERIFY(f.control1141->isEnabled());
        f.control1141->click();
        QCOMPARE(system.ASK_BEFORE_CLOSE, 1); // written at once, before any store
        // The wizard box starts checked from the record, so the first click clears it and greys
        // the ask box, and the second brings it back.
        f.control1118->click();
        QVERIFY(!f.control1141->isEnabled());
        f.control1118->click();
        QVERIFY(f.control1141->isEnabled());
    }

    // --- download page ---

    void downloadRoundTripPerMode_data() {
        // Depth and auditing vary only for mode 1. The other modes store depth 1 with auditing
        // off, so a row such as mode 2 with depth 4 could not come back unchanged.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("audit");
        QTest::newRow("all links, depth 4, audited") << 1 << 4 << 1;
        QTest::newRow("all links, depth 6") << 1 << 6 << 0;
        QTest::newRow("same host") << 2 << 1 << 0;
        QTest::newRow("same site") << 3 << 1 << 0;
        QTest::newRow("phrase") << 4 << 1 << 0;
    }
    // An untouched page must give back the record it was opened on, in each of the four modes.
    void downloadRoundTripPerMode() {
        QFETCH(int, mode);
        QFETCH(int, depth);
        QFETCH(int, audit);
        DownloadOptions download;
        download.DOWN_MODE = mode;
        download.DOWN_LAY = depth;
        download.ENABLE_EDIT = audit;
        // Set for all modes on purpose. In modes 1 to 3 the phrase box stays blank, and the final
        // comparison shows that store() does not write that blank over the saved phrase.
        download.URL_PHRASE = "manual";
        download.ENABLE_LIMIT = 1;
        download.MAX_TOTLE_SIZE = 250;
        download.MAX_FILE_SIZE = 3;
        // The largest file count the page accepts, so the round trip also covers the upper end of
        // the range.
        download.MAX_FILE_NUM = 1000000;
        const DownloadOptions before = download;
        const SystemOptions system = autoMode();
        DownloadOptionsPage page(download, system);
        page.open();
        const auto& f = page.form();
        // Listed in mode order, so entry i stands for mode i + 1: with mode 3 only the entry at
        // index 2, control1065, may be checked.
        QRadioButton* radios[] = {f.control1063, f.control1064, f.control1065, f.control1066};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(radios[i]->isChecked(), i + 1 == mode);
            QVERIFY(radios[i]->isEnabled());
        }
        QCOMPARE(f.control1025->isEnabled(), mode == 1);
        QCOMPARE(f.control1070->isEnabled(), mode == 1);
        QCOMPARE(f.control1143->isEnabled(), mode == 4);
        QCOMPARE(f.control1143->text(), mode == 4 ? QStringLiteral("manual") : QString());
        QCOMPARE(f.control1100->currentText(), QStringLiteral("250"));
        QCOMPARE(f.control1100->count(), 5);
        QCOMPARE(f.control1101->count(), 6);
        QCOMPARE(f.control1101->itemText(5), QStringLiteral("100"));
        QVERIFY(page.store());
        QVERIFY(fields(download) == fields(before));
    }

    // The radio column holds the number in the button's object name, which the test uses to look
    // it up.
    void modesTwoToFourStoreDepthOneWithoutAuditing_data() {
        QTest::addColumn<int>("radio"); // 1064, 1065 or 1066
        QTest::addColumn<int>("mode");
        QTest::newRow("same host") << 1064 << 2;
        QTest::newRow("same site") << 1065 << 3;
        QTest::newRow("phrase") << 1066 << 4;
    }
    void modesTwoToFourStoreDepthOneWithoutAuditing() {
        QFETCH(int, radio);
        QFETCH(int, mode);
        // Starts from mode 1 with depth 5 and auditing on, so the 1 and 0 expected at the end must
        // have been written by the store.
        DownloadOptions download;
        download.DOWN_MODE = 1;
        download.DOWN_LAY = 5;
        download.ENABLE_EDIT = 1;
        const SystemOptions system = autoMode();
        DownloadOptionsPage page(download, system);
        page.show();
        page.open();
        auto* button = page.findChild<QRadioButton*>(QStringLiteral("control%1").arg(radio));
        QVERIFY(button != nullptr);
        button->click();
        QVERIFY(!page.form().control1025->isEnabled());
        QVERIFY(!page.form().control1070->isEnabled());
        QCOMPARE(page.form().control1143->isEnabled(), mode == 4);
        // Setting text from code works on a disabled box too, so the phrase is there in all three
        // rows. Only mode 4 may carry it into the record.
        page.form().control1143->setText(QStringLiteral("guide"));
        QVERIFY(page.store());
        QCOMPARE(download.DOWN_MODE, mode);
        QCOMPARE(download.DOWN_LAY, 1);
        QCOMPARE(download.ENABLE_EDIT, 0);
        QCOMPARE(download.URL_PHRASE, std::string(mode == 4 ? "guide" : ""));
    }

    // Opening the page is enough to change the record here: mode 3 becomes 1 when the page loads
    // in collection mode. Code that wants to restore the old value has to copy it before open().
    void collectionModeForcesModeOneAtOpen() {
        DownloadOptions download;
        download.DOWN_MODE = 3;
        SystemOptions system;
        system.APP_WORK_MODE = 0;
        DownloadOptionsPage page(download, system);
        page.open();
        QCOMPARE(download.DOWN_MODE, 1); // before any store
        const auto& f = page.form();
        QVERIFY(f.control1063->isChecked());
        QVERIFY(f.control1063->isEnabled());
        QVERIFY(!f.control1064->isEnabled());
        QVERIFY(!f.control1065->isEnabled());
        QVERIFY(!f.control1066->isEnabled());
        // The depth list follows the forced mode, not the 3 that was stored.
        QVERIFY(f.control1025->isEnabled());
    }

    // A refused store must be all or nothing: it returns false, shows one message and leaves the
    // record as it was.
    void emptyPhraseIsRefusedWithItsMessage() {
        DownloadOptions download;
        download.DOWN_MODE = 4;
        download.URL_PHRASE = "kept";
        // In phrase mode a successful store would turn this into 1, so finding 3 afterwards shows
        // that the phrase is checked before anything is written.
        download.DOWN_LAY = 3;
        const DownloadOptions before = download;
        const SystemOptions system = autoMode();
        DownloadOptionsPage page(download, system);
        page.open();
        page.form().control1143->clear();
        // Must exist before store() is called, because the refusal opens a modal box and the call
        // does not return until that box is closed.
        MessageAnswerer answers;
        QVERIFY(!page.store());
        QCOMPARE(answers.texts(), QStringList{PHRASE_MESSAGE});
        QVERIFY(fields(download) == fields(before));
    }

    void maxFilesMustBeInRange_data() {
        // The `limits` column sets ENABLE_LIMIT. The last row shows that the range is checked even
        // with the limits off, when the number would not be stored anyway.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1") << "1" << true << true;
        QTest::newRow("1000000") << "1000000" << true << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("1000001") << "1000001" << true << false;
        QTest::newRow("empty") << "" << true << false;
        // Does not fit a 32-bit int, so it has to be refused as a failed conversion and not stored
        // as some cut-off value.
        QTest::newRow("too long for a number") << "99999999999" << true << false;
        QTest::newRow("0 with limits off") << "0" << false << false;
    }
    // Leaving the page and storing it apply the same check, so both calls must agree for each
    // text.
    void maxFilesMustBeInRange() {
        QFETCH(QString, text);
        QFETCH(bool, limits);
        QFETCH(bool, accepted);
        DownloadOptions download;
        download.ENABLE_LIMIT = limits ? 1 : 0;
        const DownloadOptions before = download;
        const SystemOptions system = autoMode();
        DownloadOptionsPage page(download, system);
        page.open();
        page.form().control1105->setText(text);
        MessageAnswerer answers;
        QCOMPARE(page.canLeave(), accepted);
        QCOMPARE(page.store(), accepted);
        // A refused row shows the message twice, once from canLeave() and once from store(). An
        // accepted row shows none.
        const QStringList expected =
            accepted ? QStringList() : QStringList{RANGE_MESSAGE, RANGE_MESSAGE};
        QCOMPARE(answers.texts(), expected);
        // After two refusals the record must be unchanged. The comparison with the typed number
        // below is for accepted rows only.
        if (!accepted) {
            QVERIFY(fields(download) == fields(before));
            return;
        }
        QCOMPARE(download.MAX_FILE_NUM, text.toInt());
    }

    // With the limits off the page stores the switch but not the three numbers. The test types new
    // values, switches the limits off and stores, then switches them on and stores again.
    void limitsOffKeepTheStoredLimits() {
        DownloadOptions download;
        download.ENABLE_LIMIT = 0;
        download.MAX_TOTLE_SIZE = 7;
        download.MAX_FILE_SIZE = 8;
        download.MAX_FILE_NUM = 9;
        const SystemOptions system = autoMode();
        DownloadOptionsPage page(download, system);
        page.show();
        page.open();
        const auto& f = page.form();
        // The list's type is spelled out because the controls are of different widget classes, and
        // a plain braced list of their pointers would have no common type.
        for (QWidget* control : std::initializer_list<QWidget*>{f.control1100, f.control1101,
                                                                f.control1105, f.control1137}) {
            QVERIFY(!control->isEnabled());
        }
        f.control1104->click();
        QVERIFY(f.control1100->isEnabled());
        // Typed while the limits are on: 40, nothing and 70. The file count is kept within 1 to
        // 1000000, since a value outside it would make the store below fail.
        f.control1100->setEditText(QStringLiteral("40"));
        f.control1101->setEditText(QString());
        f.control1105->setText(QStringLiteral("70"));
        f.control1104->click();
        QVERIFY(!f.control1139->isEnabled());
        QVERIFY(page.store());
        QCOMPARE(download.ENABLE_LIMIT, 0);
        // The numbers 7, 8 and 9 are the record's own, so what was typed has not been stored.
        QCOMPARE(download.MAX_TOTLE_SIZE, 7);
        QCOMPARE(download.MAX_FILE_SIZE, 8);
        QCOMPARE(download.MAX_FILE_NUM, 9);

        // Switching back on does not reload the record: the texts typed earlier are still in the
        // boxes and are stored this time.
        f.control1104->click();
        QVERIFY(page.store());
        QCOMPARE(download.ENABLE_LIMIT, 1);
        QCOMPARE(download.MAX_TOTLE_SIZE, 40);
        QCOMPARE(download.MAX_FILE_SIZE, 0); // not a number
        QCOMPARE(download.MAX_FILE_NUM, 70);
    }

    // The wizard's phrase wins only when one was set and USE_WARZARD is still 1. Otherwise the box
    // shows the phrase from the record.
    void wizardPhraseFillsThePhraseBox_data() {
        QTest::addColumn<bool>("inWizard");
        QTest::addColumn<int>("useWizard");
        QTest::addColumn<QString>("shown");
        QTest::newRow("outside the wizard") << false << 1 << "stored";
        QTest::newRow("wizard") << true << 1 << "http://host.test/docs/";
        QTest::newRow("wizard turned off on page 2") << true << 0 << "stored";
    }
    void wizardPhraseFillsThePhraseBox() {
        QFETCH(bool, inWizard);
        QFETCH(int, useWizard);
        QFETCH(QString, shown);
        DownloadOptions download;
        download.DOWN_MODE = 4;
        download.URL_PHRASE = "stored";
        SystemOptions system = autoMode();
        system.USE_WARZARD = useWizard;
        DownloadOptionsPage page(download, system);
        if (inWizard) {
            // Set before open(), which is when the phrase box is filled.
            page.setWizardPhrase(QStringLiteral("http://host.test/docs/"));
        }
        page.open();
        QCOMPARE(page.form().control1143->text(), shown);
    }

    // --- file types page ---

    void fileTypesRoundTrip() {
        DownloadOptions download;
        // Entry 0 is off although its box, control1069, is always shown checked. Do not work out
        // an entry from the control number alone: control1075 is checked below, yet entry 6 is 0.
        download.DOWN_TYPES = {0, 1, 0, 1, 0, 1, 0, 1, 1, 1};
        FileTypesPage page(download, false);
        page.open();
        const auto& f = page.form();
        QVERIFY(f.control1069->isChecked());
        // The first type cannot be switched off by the user.
        QVERIFY(!f.control1069->isEnabled());
        QVERIFY(f.control1070->isChecked());
        QVERIFY(!f.control1071->isChecked());
        QVERIFY(f.control1072->isChecked());
        QVERIFY(f.control1075->isChecked());
        QVERIFY(!f.control1076->isChecked());
        f.control1071->setChecked(true);
        f.control1070->setChecked(false);
        QVERIFY(page.store());
        // Entry 0 went from 0 to 1 through its fixed box, entry 1 from 1 to 0 and entry 2 from 0
        // to 1 through the two changes above. Entries 3 to 6 come back as they were.
        const std::array<int32_t, DOWN_TYPE_COUNT> expected{1, 0, 1, 1, 0, 1, 0, 1, 1, 1};
        QVERIFY(download.DOWN_TYPES == expected); // 7..9 left as they were
    }

    // The second constructor argument alone decides whether control1140 is offered.
    void advanceButtonOnlyInTheWizard() {
        DownloadOptions download;
        FileTypesPage sheetPage(download, false);
        FileTypesPage wizardPage(download, true);
        // Neither page is ever shown, so isVisible() would be false for both. isHidden() tells
        // whether the button itself was hidden.
        QVERIFY(sheetPage.form().control1140->isHidden());
        QVERIFY(!wizardPage.form().control1140->isHidden());
    }

    // --- proxy page ---

    void proxyOnShowsAndKeepsTheStoredProxy() {
        // With the proxy on, open() fills all three texts and an untouched store gives them back.
        DownloadOptions download;
        download.PROXY_ENABLE = 1;
        download.PROXY_NAME = "proxy.test:3128";
        download.USER_NAME = "ann";
        download.USER_PASSWORD = "s3cret";
        const DownloadOptions before = download;
        ProxyPage page(download);
        page.open();
        const auto& f = page.form();
        QVERIFY(f.control1107->isChecked());
        QCOMPARE(f.control1025->text(), QStringLiteral("proxy.test:3128"));
        QCOMPARE(f.control1019->text(), QStringLiteral("ann"));
        QCOMPARE(f.control1027->text(), QStringLiteral("s3cret"));
        QCOMPARE(f.control1027->echoMode(), QLineEdit::Password);
        // text() returns the real password, while displayText() returns what is drawn on screen,
        // which must differ from it.
        QVERIFY(f.control1027->displayText() != QStringLiteral("s3cret"));
        QVERIFY(page.store());
        QVERIFY(fields(download) == fields(before));
    }

    // Switching the proxy off stores only the switch. The saved name, user and password stay for
    // the next time, and a name typed before the click is dropped.
    void proxyOffKeepsTheStoredTexts() {
        DownloadOptions download;
        download.PROXY_ENABLE = 1;
        download.PROXY_NAME = "proxy.test";
        download.USER_NAME = "ann";
        download.USER_PASSWORD = "pw";
        ProxyPage page(download);
        page.show();
        page.open();
        const auto& f = page.form();
        f.control1025->setText(QStringLiteral("typed.test"));
        f.control1107->click();
        QVERIFY(!f.control1025->isEnabled());
        QVERIFY(!f.control1124->isEnabled());
        QVERIFY(page.store());
        QCOMPARE(download.PROXY_ENABLE, 0);
        QCOMPARE(download.PROXY_NAME, std::string("proxy.test"));
        QCOMPARE(download.USER_NAME, std::string("ann"));
        QCOMPARE(download.USER_PASSWORD, std::string("pw"));
    }

    // Checking the box loads the texts from the record each time, not just the first time.
    void checkingUseProxyRefillsFromTheRecord() {
        DownloadOptions download;
        download.PROXY_ENABLE = 0;
        download.PROXY_NAME = "proxy.test";
        download.USER_NAME = "ann";
        ProxyPage page(download);
        page.show();
        page.open();
        const auto& f = page.form();
        QVERIFY(f.control1025->text().isEmpty()); // not filled while off
        QVERIFY(!f.control1019->isEnabled());
        f.control1107->click();
        QCOMPARE(f.control1025->text(), QStringLiteral("proxy.test"));
        f.control1025->setText(QStringLiteral("typed.test"));
        // Off and on again: the second click reloads the record's name over the one typed above.
        f.control1107->click();
        f.control1107->click();
        QCOMPARE(f.control1025->text(), QStringLiteral("proxy.test"));
        // Typed after the last reload, so this text does reach the record.
        f.control1019->setText(QStringLiteral("bob"));
        QVERIFY(page.store());
        QCOMPARE(download.PROXY_ENABLE, 1);
        QCOMPARE(download.USER_NAME, std::string("bob"));
    }

    // --- page modification page ---

    void defaultBoxRulesTheClearBoxes() {
        // The record starts with two clear switches off and the default off, so the boxes can be
        // seen to follow the record before the default box is touched.
        DownloadOptions download;
        download.MODIFY_DEF = 0;
        download.CLEAR_SCRIPT = 0;
        download.CLEAR_MOUSE_DOWN = 0;
        const DownloadOptions before = download;
        PageModifyPage page(download);
        page.show();
        page.open();
        const auto& f = page.form();
        QVERIFY(!f.control1074->isChecked());
        QVERIFY(f.control1074->isEnabled());
        QVERIFY(f.control1069->isChecked());
        // Stored once untouched, to show that opening alone changes nothing before the clicks
        // begin.
        QVERIFY(page.store());
        QVERIFY(fields(download) == fields(before));

        // Turning the default on checks the clear boxes and locks them. Turning it off unlocks
        // them but keeps them checked, so the two zeros set at the start are not restored.
        f.control1071->click();
        QVERIFY(f.control1074->isChecked());
        QVERIFY(!f.control1074->isEnabled());
        QVERIFY(!f.control1078->isEnabled());
        f.control1071->click();
        QVERIFY(f.control1078->isEnabled());
        QVERIFY(f.control1078->isChecked());
        // One box is cleared by hand after unlocking, so the record ends with CLEAR_LOAD at 0
        // while the two switches that began at 0 are now 1.
        f.control1077->setChecked(false);
        QVERIFY(page.store());
        QCOMPARE(download.MODIFY_DEF, 0);
        QCOMPARE(download.CLEAR_SCRIPT, 1);
        QCOMPARE(download.CLEAR_MOUSE_DOWN, 1);
        QCOMPARE(download.CLEAR_LOAD, 0);
        QCOMPARE(download.CLEAR_NOSCRIPT, 1);
    }

    // The lock must also be applied when the page loads, with no click on the default box.
    void defaultOnOpensWithTheClearBoxesDisabled() {
        DownloadOptions download;
        download.MODIFY_DEF = 1;
        PageModifyPage page(download);
        page.open();
        QVERIFY(!page.form().control1111->isEnabled());
        QVERIFY(page.form().control1071->isChecked());
    }

    // --- every page ---

    void aPageNeverOpenedStoresNothing() {
        // Values an opened page would change or refuse are put in on purpose, so a store that read
        // its unfilled controls would show up in the comparison.
        DownloadOptions download;
        download.DOWN_TYPES = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
        download.PROXY_ENABLE = 1;
        download.ENABLE_LIMIT = 1;
        download.MAX_FILE_NUM = 0; // would be refused by an opened page
        SystemOptions system;
        system.DOWN_MODE = 7;
        const DownloadOptions before = download;
        const SystemOptions systemBefore = system;
        GeneralOptionsPage general(system, false);
        DownloadOptionsPage downloadPage(download, system);
        FileTypesPage types(download, false);
        ProxyPage proxy(download);
        PageModifyPage modify(download);
        // The pages are handled through their shared base class. Each store() returns true without
        // opening a message box, so storing a whole set of pages is not held up by one the user
        // never visited.
        for (OptionsPage* page : std::initializer_list<OptionsPage*>{&general, &downloadPage,
                                                                     &types, &proxy, &modify}) {
            QVERIFY(!page->isOpened());
            QVERIFY(page->store());
        }
        QVERIFY(fields(download) == fields(before));
        QVERIFY(fields(system) == fields(systemBefore));
    }

    // No page is opened here, so titles, tool tips and captions have to be in place as soon as a
    // page is built. They are compared exactly, doubled spaces included.
    void headersAndCaptions() {
        DownloadOptions download;
        SystemOptions system;
        GeneralOptionsPage general(system, false);
        DownloadOptionsPage downloadPage(download, system);
        FileTypesPage types(download, true);
        QCOMPARE(general.wizardTitle(), QStringLiteral("Second"));
        QCOMPARE(general.wizardSubTitle(), QStringLiteral("Set general option"));
        QCOMPARE(downloadPage.wizardTitle(), QStringLiteral("Third"));
        QCOMPARE(downloadPage.wizardSubTitle(), QStringLiteral("Set download  option"));
        QCOMPARE(types.wizardTitle(), QStringLiteral("Finish"));
        QCOMPARE(types.wizardSubTitle(), QStringLiteral("Select download file types"));
        QCOMPARE(general.form().control1034->toolTip(),
                 QStringLiteral("Multi-file Number Is Allowed To Download Synchronologically In "
                                "Each Task."));
        QCOMPARE(downloadPage.form().control1063->text(), QStringLiteral("All URL in  html page"));
    }
};

// Gives the pages the QApplication they need before the first test runs. The include after it
// brings in the meta-object code for the class above, through which Qt Test finds the slots and
// their _data partners.
QTEST_MAIN(OptionsPagesTest)
#include "options_pages_test.moc"

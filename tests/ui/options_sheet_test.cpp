// The options sheets: their kinds and tabs, pages opened only when shown,
// OK storing every opened page or staying on a refusing one, the download
// sheet reopening on its last tab, the wizard page wrapper, and a layout
// check (every control inside its page, at its size hint at least; set
// LUMETTA_SCREENSHOT_DIR to also save a picture of each tab).
#include "ui/download_options_page.h"
#include "ui/file_types_page.h"
#include "ui/general_options_page.h"
#include "ui/message_answer.h"
#include "ui/options_sheet.h"
#include "ui/options_wizard_page.h"
#include "ui/page_modify_page.h"
#include "ui/proxy_page.h"
#include "ui_download_options_page.h"
#include "ui_file_types_page.h"
#include "ui_general_options_page.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWizard>

using namespace lumetta;
using namespace lumetta::ui;
using lumetta::ui::test::MessageAnswerer;

namespace {

// Captions are gathered in index order, so a comparison checks the order of the tabs as well as
// their names.
QStringList tabCaptions(const OptionsSheet& sheet) {
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i) {
        captions << sheet.tabs()->tabText(i);
    }
    return captions;
}

// Clicks the real OK button, so the button's connection to the sheet is tested too; the tests that
// call accept() directly skip that part.
void pressOk(OptionsSheet& sheet) {
    auto* buttons = sheet.findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Ok)->click();
}

// Takes the sheet over and destroys it on return. Only what outlives a sheet, its recorded last
// tab, is left for the next one to find.
void closeOn(std::unique_ptr<OptionsSheet> sheet, int tab) {
    sheet->tabs()->setCurrentIndex(tab);
    sheet->reject();
}

} // namespace

// The last download tab is shared by all sheets and outlives them, so it would leak from one test
// into the next if init() did not reset it. Options are local to each test.
class OptionsSheetTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function. Without it, a test that closed a download sheet
    // on tab 3 would make the next one open page 3 first and leave page 0 unopened.
    void init() {
        // Every test starts with download sheets opening on their first tab.
        DownloadOptions download;
        SystemOptions system;
        closeOn(OptionsSheet::download(download, system), 0);
    }

    void kindsHaveTheirTitlesAndTabs() {
        DownloadOptions download;
        SystemOptions system;
        const auto general = OptionsSheet::general(system, false);
        const auto full = OptionsSheet::download(download, system);
        const auto advance = OptionsSheet::advance(download);
        // Titles and captions are compared letter for letter, so changing one in the sheet means
        // changing it here as well.
        QCOMPARE(general->windowTitle(), QStringLiteral("General Options"));
        QCOMPARE(full->windowTitle(), QStringLiteral("Download Optins"));
        QCOMPARE(advance->windowTitle(), QStringLiteral("Advance Options"));
        QCOMPARE(tabCaptions(*general), QStringList{QStringLiteral("Gerenal")});
        QCOMPARE(tabCaptions(*full),
                 (QStringList{QStringLiteral("Download"), QStringLiteral("File Types"),
                              QStringLiteral("Proxy Server"), QStringLiteral("Page Modify")}));
        QCOMPARE(tabCaptions(*advance),
                 (QStringList{QStringLiteral("Proxy Server"), QStringLiteral("Page Modify")}));
        QVERIFY(general->generalPage() != nullptr);
        // generalPage() is null on a sheet without that page, so a caller must know the kind of
        // sheet before using the result.
        QVERIFY(full->generalPage() == nullptr);
        for (const OptionsSheet* sheet : {general.get(), full.get(), advance.get()}) {
            const auto* buttons = sheet->findChild<QDialogButtonBox*>();
            QCOMPARE(buttons->buttons().size(), 2); // OK and Cancel, no Apply
            QVERIFY(buttons->button(QDialogButtonBox::Apply) == nullptr);
        }
    }

    // Closes one sheet by reject() on tab 3 and the next by accept() on tab 1, since both ways out
    // have to record the tab.
    void downloadSheetReopensOnItsLastTab() {
        DownloadOptions download;
        SystemOptions system;
        auto first = OptionsSheet::download(download, system);
        QCOMPARE(first->tabs()->currentIndex(), 0);
        first->show();
        first->tabs()->setCurrentIndex(3);
        first->reject();
        // The sheet is destroyed before the tab is read, which proves that the value is not kept
        // in the sheet.
        first.reset();
        QCOMPARE(OptionsSheet::lastDownloadTab(), 3);

        auto second = OptionsSheet::download(download, system);
        QCOMPARE(second->tabs()->currentIndex(), 3);
        // This sheet was never shown, yet the page of its starting tab is already open: creating
        // the sheet is enough to open that page, and only that one.
        QVERIFY(second->page(3)->isOpened());
        QVERIFY(!second->page(0)->isOpened());
        second->tabs()->setCurrentIndex(1);
        second->accept();
        QCOMPARE(OptionsSheet::lastDownloadTab(), 1);

        // The general sheet neither records nor uses the tab.
        closeOn(OptionsSheet::general(system, false), 0);
        // The general sheet was closed on its tab 0. Had it recorded that, this would give 0
        // instead of the 1 left by the second sheet.
        QCOMPARE(OptionsSheet::download(download, system)->tabs()->currentIndex(), 1);
    }

    void pagesNeverShownStoreNothing() {
        DownloadOptions download;
        download.MODIFY_DEF = 0;
        download.CLEAR_SCRIPT = 1;
        download.CLEAR_LOAD = 1;
        download.PROXY_ENABLE = 1;
        download.DOWN_TYPES = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
        SystemOptions system;
        system.APP_WORK_MODE = 0; // the download page would force DOWN_MODE 1
        download.DOWN_MODE = 3;
        // A separate options object, so the sheet that only serves to record tab 3 cannot touch
        // the values under test.
        DownloadOptions other;
        // Makes the next sheet start on tab 3. From tab 0, where init() left it, page 0 would open
        // and OK would turn DOWN_MODE from 3 into 1.
        closeOn(OptionsSheet::download(other, system), 3);
        auto sheet = OptionsSheet::download(download, system);
        QVERIFY(sheet->page(3)->isOpened());
        auto* clearLoad = sheet->page(3)->findChild<QCheckBox*>(QStringLiteral("control1077"));
        clearLoad->setChecked(false);
        sheet->accept();
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        QCOMPARE(download.CLEAR_LOAD, 0);   // the opened page stored
        QCOMPARE(download.CLEAR_SCRIPT, 1); // ... the rest of its boxes as they were
        QCOMPARE(download.DOWN_MODE, 3);    // the download page never opened
        QCOMPARE(download.PROXY_ENABLE, 1);
        QCOMPARE(download.DOWN_TYPES[6], 1);
    }

    void okStoresEveryOpenedPageInTabOrder() {
        DownloadOptions download;
        download.DOWN_MODE = 2;
        SystemOptions system;
        system.APP_WORK_MODE = 1;
        auto sheet = OptionsSheet::download(download, system);
        sheet->show();
        // The cast is unchecked and relies on the tab order of the download sheet: 0 is the
        // download page, 1 the file types. Reordering the tabs would make these casts undefined
        // behaviour.
        auto* page0 = static_cast<DownloadOptionsPage*>(sheet->page(0));
        page0->form().control1065->click();
        // Selecting the tab opens its page. This has to come before the box is set, because OK
        // stores opened pages only.
        sheet->tabs()->setCurrentIndex(1);
        auto* page1 = static_cast<FileTypesPage*>(sheet->page(1));
        page1->form().control1076->setChecked(true);
        QVERIFY(!sheet->page(2)->isOpened());
        pressOk(*sheet);
        QVERIFY(!sheet->isVisible());
        // The click on control1065 chose mode 3 in place of 2, and control1076 stands for entry 6
        // of DOWN_TYPES. Both pages stored on one OK, while the unopened proxy page was passed
        // over.
        QCOMPARE(download.DOWN_MODE, 3);
        QCOMPARE(download.DOWN_TYPES[6], 1);
    }

    void emptyPhraseKeepsTheSheetOpenOnTheDownloadPage() {
        DownloadOptions download;
        download.DOWN_MODE = 1;
        download.DOWN_TYPES = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        SystemOptions system;
        system.APP_WORK_MODE = 1;
        auto sheet = OptionsSheet::download(download, system);
        sheet->show();
        auto* page0 = static_cast<DownloadOptionsPage*>(sheet->page(0));
        // Chooses mode 4, the one that needs a phrase, while the phrase field is still empty.
        page0->form().control1066->click();
        QVERIFY(page0->form().control1143->text().isEmpty());
        // Leaving the download page with an empty phrase is allowed; the phrase is checked on OK.
        // A bad file count, in contrast, already blocks the change of tab.
        sheet->tabs()->setCurrentIndex(1);
        static_cast<FileTypesPage*>(sheet->page(1))->form().control1073->setChecked(true);

        // Has to exist before OK is pressed, as it collects the message that the refusal brings
        // up.
        MessageAnswerer answers;
        pressOk(*sheet);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("In this download mode,string can't be emply ")});
        QVERIFY(sheet->isVisible());
        // The sheet was on tab 1 when OK was pressed; it went back to the refusing page so that
        // the user sees which field is meant.
        QCOMPARE(sheet->tabs()->currentIndex(), 0);
        QCOMPARE(download.DOWN_MODE, 1);
        QCOMPARE(download.DOWN_TYPES[4], 0); // nothing stored while one page refuses

        // The refused OK lost no edits. With only the phrase added, the second OK stores both
        // pages: DOWN_MODE goes from 1 to 4 and entry 4 of DOWN_TYPES from 0 to 1.
        page0->form().control1143->setText(QStringLiteral("guide"));
        pressOk(*sheet);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(download.DOWN_MODE, 4);
        QCOMPARE(download.URL_PHRASE, std::string("guide"));
        QCOMPARE(download.DOWN_TYPES[4], 1);
    }

    void maxFilesOutOfRangeKeepsTheTab() {
        DownloadOptions download;
        SystemOptions system;
        auto sheet = OptionsSheet::download(download, system);
        sheet->show();
        auto* page0 = static_cast<DownloadOptionsPage*>(sheet->page(0));
        // Zero is the nearest value below the allowed range of 1 to 1000000.
        page0->form().control1105->setText(QStringLiteral("0"));
        MessageAnswerer answers;
        // The refusal happens within this call: the message is already collected, the index is
        // back at 0 and page 2 has not been opened when it returns.
        sheet->tabs()->setCurrentIndex(2);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Enter an integer between 1 and 1000000.")});
        QCOMPARE(sheet->tabs()->currentIndex(), 0);
        QVERIFY(!sheet->page(2)->isOpened());

        page0->form().control1105->setText(QStringLiteral("12"));
        sheet->tabs()->setCurrentIndex(2);
        QCOMPARE(sheet->tabs()->currentIndex(), 2);
        QVERIFY(sheet->page(2)->isOpened());
    }

    void generalSheetWithASessionCurrent() {
        SystemOptions system;
        system.THREAD_NUM = 1;
        auto sheet = OptionsSheet::general(system, true);
        QVERIFY(!sheet->generalPage()->form().control1034->isEnabled());
        // The spy is set up before accept(), so a signal sent while storing would be counted. With
        // a session current the thread count must neither change nor be announced.
        QSignalSpy resized(sheet->generalPage(), &GeneralOptionsPage::threadCountChanged);
        sheet->generalPage()->form().control1088->setChecked(false);
        sheet->accept();
        QCOMPARE(resized.count(), 0);
        QCOMPARE(system.THREAD_NUM, 1);
        // DOWN_MODE of the system options is tested as a set of output bits, unlike the plain mode
        // number of the same name in DownloadOptions. Only the bit behind control1088 is looked at
        // here.
        QCOMPARE(system.DOWN_MODE & OUTPUT_CHM, 0);
    }

    void cancelStoresNothing() {
        DownloadOptions download;
        download.PROXY_ENABLE = 1;
        auto sheet = OptionsSheet::advance(download);
        sheet->show();
        // The change lives in the check box alone until OK, so the option must still be 1 after
        // reject().
        sheet->findChild<QCheckBox*>(QStringLiteral("control1107"))->setChecked(false);
        sheet->reject();
        QCOMPARE(download.PROXY_ENABLE, 1);
    }

    void advanceButtonOpensTheReducedSheet() {
        DownloadOptions download;
        download.PROXY_ENABLE = 0;
        FileTypesPage page(download, true);
        page.show();
        QString title;
        // Queued before the click because click() does not return while the modal sheet is open.
        // The timer fires inside the sheet's own event loop and closes it from there.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<OptionsSheet*>(QApplication::activeModalWidget());
            // Without an active sheet the title stays empty, so the comparison below fails instead
            // of a null pointer being used.
            if (sheet == nullptr) {
                return;
            }
            title = sheet->windowTitle();
            sheet->findChild<QCheckBox*>(QStringLiteral("control1107"))->setChecked(true);
            sheet->accept();
        });
        page.form().control1140->click();
        QCOMPARE(title, QStringLiteral("Advance Options"));
        // The sheet opened by the button works on the same options object as the page, so its OK
        // is seen here directly.
        QCOMPARE(download.PROXY_ENABLE, 1);
    }

    void wizardPagesTakeTheHeadersAndStoreOnNext() {
        DownloadOptions download;
        SystemOptions system;
        system.APP_WORK_MODE = 1;
        system.USE_WARZARD = 1;
        download.DOWN_MODE = 4;
        QWizard wizard;
        wizard.setOption(QWizard::NoCancelButton);
        auto* general = new GeneralOptionsPage(system, false);
        auto* downloadPage = new DownloadOptionsPage(download, system);
        // Starts the page with an empty phrase. Together with DOWN_MODE 4 this makes the first
        // attempt to leave it fail.
        downloadPage->setWizardPhrase(QString());
        auto* types = new FileTypesPage(download, true);
        wizard.addPage(new OptionsWizardPage(general));
        wizard.addPage(new OptionsWizardPage(downloadPage));
        wizard.addPage(new OptionsWizardPage(types));
        // Pages are looked up through pageIds(), as QWizard addresses them by id and not by
        // position.
        QCOMPARE(wizard.page(wizard.pageIds().at(1))->title(), QStringLiteral("Third"));
        QCOMPARE(wizard.page(wizard.pageIds().at(2))->subTitle(),
                 QStringLiteral("Select download file types"));
        wizard.show();
        QVERIFY(general->isOpened());
        QVERIFY(!downloadPage->isOpened());
        general->form().control1089->setChecked(false);
        // Next stores the page being left and opens the one entered, so the cleared output bit is
        // in the options long before the wizard finishes.
        wizard.next();
        QCOMPARE(system.DOWN_MODE & OUTPUT_TEXT, 0);
        QVERIFY(downloadPage->isOpened());

        MessageAnswerer answers;
        wizard.next(); // empty phrase: the wizard stays
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("In this download mode,string can't be emply ")});
        // Comparing the page pointer found inside the current wrapper shows that the wizard did
        // not move on.
        QCOMPARE(wizard.currentPage()->findChild<DownloadOptionsPage*>(), downloadPage);
        downloadPage->form().control1143->setText(QStringLiteral("docs"));
        wizard.next();
        QCOMPARE(download.URL_PHRASE, std::string("docs"));
        QVERIFY(types->isOpened());
    }

    void everyTabIsLaidOutTidily() {
        DownloadOptions download;
        SystemOptions system;
        const QString shots = qEnvironmentVariable("LUMETTA_SCREENSHOT_DIR");
        // Holds all three sheets until the end of the test, each with the name used for its
        // pictures.
        std::vector<std::pair<QString, std::unique_ptr<OptionsSheet>>> sheets;
        sheets.emplace_back("general", OptionsSheet::general(system, false));
        sheets.emplace_back("download", OptionsSheet::download(download, system));
        sheets.emplace_back("advance", OptionsSheet::advance(download));
        for (auto& [name, sheet] : sheets) {
            sheet->show();
            for (int tab = 0; tab < sheet->tabs()->count(); ++tab) {
                // The tab must be current before measuring: its page is opened and laid out only
                // then, and controls on a hidden page would be skipped below.
                sheet->tabs()->setCurrentIndex(tab);
                QWidget* page = sheet->page(tab);
                QVERIFY(page->isVisible());
                const QRect inside = page->rect();
                for (QWidget* control : page->findChildren<QWidget*>()) {
                    const QString name = control->objectName();
                    // Hidden controls have no settled geometry, and names starting with qt_ belong
                    // to helper widgets that Qt creates inside its own controls.
                    if (!control->isVisible() || name.isEmpty() || name.startsWith("qt_")) {
                        continue;
                    }
                    // Positions are relative to the direct parent, so they are mapped to the page
                    // for controls in nested containers. On a page 400 wide, a control at x 380
                    // with width 30 ends at 409 and fails.
                    const QRect area(control->mapTo(page, QPoint(0, 0)), control->size());
                    QVERIFY2(inside.contains(area), qPrintable(name));
                    // A plain widget without a layout returns an invalid hint of -1 by -1, which
                    // any size satisfies.
                    const QSize hint = control->minimumSizeHint();
                    QVERIFY2(control->width() >= hint.width() && control->height() >= hint.height(),
                             qPrintable(name));
                }
                if (!shots.isEmpty()) {
                    QDir().mkpath(shots);
                    // Here name is the sheet's again, as the control's name ended with the inner
                    // loop. Tabs count from 0, so the proxy tab of the download sheet becomes
                    // download-2.png.
                    sheet->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, name).arg(tab));
                }
            }
        }
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(OptionsSheetTest)
#include "options_sheet_test.moc"

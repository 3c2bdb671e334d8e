// The "Recent Download" dialog: the history's records as rows in order, the
// hidden Delete and Cancel buttons, the delete rule, and a double-click
// opening the folder of the record's job file.
#include "ui/recent_download_dialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetta;
using namespace lumetta::ui;

namespace {

// Runs the dialog against a real DownloadHistory kept in a temporary folder. Before each test
// function, init builds a new history object and adds these three records, and the tests rely on
// their order and number. Deletions are checked on both sides, in the history and in the list,
// since the two must stay in step. Opening a folder is caught by a callback, so no file manager is
// started. The middle record has NO_ROOT_URL in place of an address and must be listed like the
// others.
const std::vector<HistoryRecord> RECORDS = {
    {"http://one.example/", "/home/u/books/one/one_WEB_SRC/one.job", "one.job"},
    {std::string(NO_ROOT_URL), "/home/u/books/picks/picks_WEB_SRC/picks.job", "picks.job"},
    {"http://three.example/a/", "/tmp/three/three_WEB_SRC/three.job", "three.job"},
};

QStringList rowTexts(const QTableWidget* list, int row) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column) {
        // Every cell needs an item: QTableWidget returns null for an empty one, and this line
        // would then fail.
        texts << list->item(row, column)->text();
    }
    return texts;
}

QStringList recordTexts(const HistoryRecord& record) {
    // The order matches the dialog's columns: URL, Save To, Project Name.
    return {QString::fromStdString(record.url), QString::fromStdString(record.jobPath),
            QString::fromStdString(record.jobName)};
}

} // namespace

class RecentDownloadDialogTest : public QObject {
    Q_OBJECT
private:
    // Declared before the history, so it is destroyed after it and the folder outlasts the object
    // that uses a file in it.
    QTemporaryDir folder_;
    std::unique_ptr<DownloadHistory> history_;

private slots:
    void init() {
        QVERIFY(folder_.isValid());
        history_ =
            std::make_unique<DownloadHistory>(folder_.filePath("hstRecord.data").toStdString());
        // The limit is far above three, so it plays no part in which records the tests find.
        history_->setRecordLimit(100);
        for (const HistoryRecord& record : RECORDS) {
            QVERIFY(history_->addHistoryRecord(record));
        }
    }

    void listsRecordsInOrder() {
        RecentDownloadDialog dialog(*history_);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Recent Download"));
        QTableWidget* list = dialog.list();
        QCOMPARE(list->columnCount(), 3);
        const QStringList headers = {"URL", "Save To", "Project Name"};
        const int widths[] = {270, 80, 80};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list->horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(list->columnWidth(column), widths[column]);
        }
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->rowCount(), int(RECORDS.size()));
        for (int row = 0; row < list->rowCount(); ++row) {
            QCOMPARE(rowTexts(list, row), recordTexts(RECORDS[size_t(row)]));
        }
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("&Ok"));
        // The dialog is never shown here, so isVisible would be false for every button. isHidden
        // tells whether a button itself was hidden.
        QVERIFY(!dialog.okButton()->isHidden());
        QCOMPARE(dialog.deleteButton()->text(), QStringLiteral("&Delete"));
        QVERIFY(dialog.deleteButton()->isHidden());
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("&Cancel"));
        QVERIFY(dialog.cancelButton()->isHidden());
    }

    // Delete removes the selected row's record from the history and the row
    // from the list, and leaves a row selected while rows remain.
    void deleteRemovesSelectedRecord() {
        RecentDownloadDialog dialog(*history_);
        QTableWidget* list = dialog.list();

        // Deleting with no selection has to leave both the list and the history alone.
        dialog.deleteSelected(); // nothing selected: nothing happens
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(history_->records().size(), size_t(3));

        list->setCurrentCell(1, 0);
        list->selectRow(1);
        QVERIFY(dialog.deleteButton()->isEnabled());
        dialog.deleteSelected();
        // Taking out the middle record shows that the row and the record match: the first and
        // third must remain, in their old order.
        QCOMPARE(history_->records(), (std::vector<HistoryRecord>{RECORDS[0], RECORDS[2]}));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(rowTexts(list, 0), recordTexts(RECORDS[0]));
        QCOMPARE(rowTexts(list, 1), recordTexts(RECORDS[2]));
        QCOMPARE(list->selectedRanges().size(), 1);

        // The test does not fix which row is selected after a deletion. It reads the selected
        // record first, and the one left over afterwards must be a different one.
        const int selected = list->selectedRanges().first().topRow();
        const HistoryRecord next = dialog.recordAt(selected);
        dialog.deleteSelected();
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(history_->records().size(), size_t(1));
        QVERIFY(history_->records().front() != next);
        QCOMPARE(list->selectedRanges().size(), 1);

        dialog.deleteSelected();
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(history_->records().empty());
        // With the list empty there is nothing to delete, so the button is disabled. That state is
        // kept up even though the button is hidden.
        QVERIFY(!dialog.deleteButton()->isEnabled());
    }

    void doubleClickOpensJobFolder() {
        RecentDownloadDialog dialog(*history_);
        QStringList opened;
        // Takes the place of really opening the folder and records each request.
        dialog.setFolderOpener([&](const QString& folder) { opened << folder; });
        dialog.show();
        // The clicks need a window on screen with its rows laid out, so that the cell's rectangle
        // is a real place.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* list = dialog.list();
        const QRect cell = list->visualItemRect(list->item(2, 1));
        // A view takes a double-click on the row it was pressed on: the
        // first click of the pair presses it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // The folder is the job path without its last part, "three.job". Comparing the whole list
        // also shows that the double-click asked once and the single click before it did not ask.
        QCOMPARE(opened, QStringList{"/tmp/three/three_WEB_SRC"});
    }
};

QTEST_MAIN(RecentDownloadDialogTest)
#include "recent_download_dialog_test.moc"

// "Select Pages": the buttons edit the caller's list in place, Ok sets
// ENABLE_EDIT from the check box, the close box keeps the deletions.
#include "ui/page_selection_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using lumetta::ui::PageSelectionDialog;

namespace {

// Page links as the session hands them over: depth bytes in front of most.
const std::vector<std::string> LINKS = {
    "\x01http://a.example/one.html",
    "http://b.example/",
    "\x02http://c.example/two.html?x=1",
    "\x06http://d.example/three.htm",
};
// The same as the list shows them.
const QStringList SHOWN = {"http://a.example/one.html", "http://b.example/",
                           "http://c.example/two.html?x=1", "http://d.example/three.htm"};

// A dialog together with the data it edits. The order of the members matters: the dialog is handed
// links and enableEdit by reference, so both must be constructed before it and destroyed after it.
// Each instance starts from its own copy of LINKS.
struct Audit {
    std::vector<std::string> links = LINKS;
    int32_t enableEdit = 1;
    PageSelectionDialog dialog{links, enableEdit};

    QListWidget* list() const { return dialog.findChild<QListWidget*>("pageList1032"); }
    QCheckBox* cancelAuditing() const { return dialog.findChild<QCheckBox*>("cancelAuditing1069"); }
    // QVERIFY2 returns from this helper only. With a missing button the test is marked as failed,
    // but its remaining lines still run.
    void click(const char* button) const {
        QPushButton* found = dialog.findChild<QPushButton*>(button);
        QVERIFY2(found != nullptr, button);
        QTest::mouseClick(found, Qt::LeftButton);
    }
    QStringList texts() const {
        QStringList shown;
        for (int row = 0; row < list()->count(); ++row) {
            shown.append(list()->item(row)->text());
        }
        return shown;
    }
    // Rows come out in ascending order, so results can be compared with a literal list.
    QList<int> checkedRows() const {
        QList<int> rows;
        for (int row = 0; row < list()->count(); ++row) {
            if (list()->item(row)->checkState() == Qt::Checked) {
                rows.append(row);
            }
        }
        return rows;
    }
    // Only adds check marks; rows that are not named keep their state.
    void check(const QList<int>& rows) const {
        for (int row : rows) {
            list()->item(row)->setCheckState(Qt::Checked);
        }
    }
};

// Builds the expected list from LINKS with the depth bytes still in front: rows 1 and 3 give the
// b.example link as it is and the d.example link with its leading byte 6.
std::vector<std::string> linksAt(const QList<int>& rows) {
    std::vector<std::string> picked;
    for (int row : rows) {
        picked.push_back(LINKS[static_cast<std::size_t>(row)]);
    }
    return picked;
}

} // namespace

// Each test builds its own dialog and data, so nothing carries over between tests and no init() is
// needed.
class PageSelectionDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsEveryLinkWithoutItsDepthByteUnchecked() {
        Audit audit;
        QCOMPARE(audit.dialog.windowTitle(), QString("Select Pages"));
        QVERIFY(audit.dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Row 1 has no depth byte and must appear whole, so the first character may be dropped
        // only where it really is such a byte.
        QCOMPARE(audit.texts(), SHOWN);
        QVERIFY(audit.checkedRows().isEmpty());
        QVERIFY(!audit.cancelAuditing()->isChecked());
        for (int row = 0; row < audit.list()->count(); ++row) {
            const QListWidgetItem* item = audit.list()->item(row);
            QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(item->toolTip(), "Click open :" + SHOWN[row]);
        }
    }

    // The list scrolls sideways to five quarters of its widest line.
    void rowsAreFiveQuartersOfTheWidestLine() {
        // The long link comes second so that the width can be measured on the short row. The hex
        // escape ends at the h of http, which is not a hex digit.
        std::vector<std::string> links = {"http://short.example/",
                                          "\x01http://long.example/" + std::string(300, 'x')};
        int32_t enableEdit = 1;
        PageSelectionDialog dialog(links, enableEdit);
        auto* list = dialog.findChild<QListWidget*>("pageList1032");
        dialog.resize(500, 300);
        dialog.show();
        const QString widest = list->item(1)->text();
        // Multiplying before dividing keeps the rounding to the last step. If the 320 characters
        // took 2240 pixels, the extent would be 2240 * 5 / 4 = 2800.
        const int extent = QFontMetrics(list->font()).horizontalAdvance(widest) * 5 / 4;
        // Retried because items are laid out only after the dialog is shown and events have run.
        // Row 0 holds the short link, so this proves that every row gets the common width.
        QTRY_COMPARE(list->visualItemRect(list->item(0)).width(), extent);
        // The bar covers what does not fit: an extent of 2800 in a viewport of 490 leaves a
        // maximum of 2310.
        QCOMPARE(list->horizontalScrollBar()->maximum(), extent - list->viewport()->width());
    }

    void deleteWithNothingCheckedChangesNothing() {
        Audit audit;
        // Serves as a marker that a rebuilt list would lose.
        audit.list()->setCurrentRow(2);
        audit.click("delete1110");
        QCOMPARE(audit.links, LINKS);
        QCOMPARE(audit.list()->count(), 4);
        // Not refilled: a refill would have dropped the current row.
        QCOMPARE(audit.list()->currentRow(), 2);
    }

    void deleteRemovesTheCheckedLinks_data() {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QList<int>>("kept");
        // Two separate rows show whether indexes shift during deletion: once row 0 is gone, the
        // third link sits at index 1, and removing index 2 would take the fourth link instead.
        QTest::newRow("first and third") << QList<int>{0, 2} << QList<int>{1, 3};
        QTest::newRow("last") << QList<int>{3} << QList<int>{0, 1, 2};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QList<int>{};
    }
    // Runs once for each data row with a fresh dialog. The links and the shown lines are compared
    // separately, since the dialog has to keep the two in step.
    void deleteRemovesTheCheckedLinks() {
        QFETCH(QList<int>, checked);
        QFETCH(QList<int>, kept);
        Audit audit;
        audit.check(checked);
        audit.click("delete1110");
        // Depth bytes stay on the links the session gets back.
        QCOMPARE(audit.links, linksAt(kept));
        QStringList expectedTexts;
        for (int row : kept) {
            expectedTexts.append(SHOWN[row]);
        }
        QCOMPARE(audit.texts(), expectedTexts);
        QVERIFY(audit.checkedRows().isEmpty());
    }

    void deleteAllEmptiesListAndBox() {
        Audit audit;
        // Nothing is checked beforehand: this button ignores the check marks.
        audit.click("deleteAll1028");
        QVERIFY(audit.links.empty());
        QCOMPARE(audit.list()->count(), 0);
        // Once more on the empty box: nothing happens.
        audit.click("deleteAll1028");
        QVERIFY(audit.links.empty());
        audit.click("ok1109");
        QCOMPARE(audit.dialog.result(), int(QDialog::Accepted));
    }

    void selectAllAndUndoSelectCheckEveryLine() {
        Audit audit;
        // One line is checked first to tell setting from toggling; a toggle would leave rows 0, 2
        // and 3.
        audit.check({1});
        audit.click("selectAll1029");
        QCOMPARE(audit.checkedRows(), (QList<int>{0, 1, 2, 3}));
        audit.click("undoSelect1002");
        QVERIFY(audit.checkedRows().isEmpty());
        QCOMPARE(audit.links, LINKS);
    }

    void okSetsEnableEditFromTheCheckBox_data() {
        QTest::addColumn<bool>("boxChecked");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // The value before is the opposite of the value after in both rows, so the test passes
        // only if Ok really writes it. The box is inverted: checked gives 0, clear gives 1.
        QTest::newRow("checked: auditing off") << true << 1 << 0;
        QTest::newRow("clear: auditing on") << false << 0 << 1;
    }
    void okSetsEnableEditFromTheCheckBox() {
        QFETCH(bool, boxChecked);
        QFETCH(int, before);
        QFETCH(int, after);
        Audit audit;
        // Changed after the dialog was built, which works because the dialog refers to this
        // member. The box is set by hand next and does not depend on it.
        audit.enableEdit = before;
        audit.cancelAuditing()->setChecked(boxChecked);
        audit.check({0});
        audit.click("ok1109");
        QCOMPARE(audit.enableEdit, after);
        QCOMPARE(audit.dialog.result(), int(QDialog::Accepted));
        // Checked lines are not deleted by Ok.
        QCOMPARE(audit.links, LINKS);
    }

    void closeBoxKeepsDeletionsAndLeavesEnableEdit() {
        Audit audit;
        audit.check({1});
        audit.click("delete1110");
        audit.cancelAuditing()->setChecked(true);
        // QDialog turns a close into a reject only while it is visible, so it has to be shown
        // first.
        audit.dialog.show();
        QVERIFY(audit.dialog.close());
        QCOMPARE(audit.links, linksAt({0, 2, 3}));
        // The box was checked, but only Ok carries it over, so the value is still 1.
        QCOMPARE(audit.enableEdit, 1);
        QCOMPARE(audit.dialog.result(), int(QDialog::Rejected));
    }

    void anEmptyListOpensNothing() {
        std::vector<std::string> links;
        int32_t enableEdit = 1;
        PageSelectionDialog dialog(links, enableEdit);
        bool opened = false;
        // Queued before exec(): should a dialog open after all, its event loop runs this, which
        // notes the fact and closes it, so the test fails instead of hanging.
        QTimer::singleShot(0, &dialog, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // When exec() returns without an event loop the timer is still pending. Running it here
        // lets it look for a modal window before the flag is checked.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(enableEdit, 1);
    }

    // The list fills the dialog less 3 pixels a side and the room for the
    // check box and the buttons; they follow it 5 pixels apart, the
    // buttons in one row in their order.
    void layoutFollowsTheDialogSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(900, 420);
        QTest::newRow("tall") << QSize(620, 700);
    }
    void layoutFollowsTheDialogSize() {
        QFETCH(QSize, size);
        Audit audit;
        audit.dialog.resize(size);
        audit.dialog.show();
        // The window system may apply the size later, so the geometry is read only once it has
        // arrived.
        QTRY_COMPARE(audit.dialog.size(), size);
        const QRect list = audit.list()->geometry();
        const QRect box = audit.cancelAuditing()->geometry();
        QCOMPARE(list.topLeft(), QPoint(3, 3));
        QCOMPARE(list.width(), size.width() - 6);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A list from 3
        // with height 300 has its bottom at 302, and the box starts at 308.
        QCOMPARE(box.top(), list.bottom() + 1 + 5);
        QCOMPARE(box.left(), 3);
        int buttonHeight = 0;
        int left = 0;
        for (const char* name :
             {"delete1110", "deleteAll1028", "selectAll1029", "undoSelect1002", "ok1109"}) {
            const QRect button = audit.dialog.findChild<QPushButton*>(name)->geometry();
            QCOMPARE(button.top(), box.bottom() + 1 + 5);
            // Each button must begin beyond the right edge of the one before, which checks both
            // the order and that none overlap.
            QVERIFY2(button.left() > left, name);
            QVERIFY2(button.bottom() < size.height(), name);
            left = button.right();
            buttonHeight = button.height();
        }
        // Below the list: 3 pixels, the check box and 30 pixels, or more
        // when the style's buttons need it.
        QCOMPARE(size.height() - 1 - list.bottom(),
                 3 + box.height() + std::max(30, 5 + buttonHeight + 5 - 3));
    }
};

QTEST_MAIN(PageSelectionDialogTest)
#include "page_selection_dialog_test.moc"

/*
 * Shows the download history as a table and keeps its own copy of the records beside it. A row
 * number is also the index into that copy, which is how a double click finds the folder to open
 * and a deletion finds the record to remove. Both containers must therefore change together and
 * the table must stay unsorted. The delete button's state follows the table's current row.
 */
#include "ui/recent_download_dialog.h"

#include "browser/string_table.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// Pixel widths of the URL, job path and job name columns, in that order.
constexpr int COLUMN_WIDTHS[] = {270, 80, 80};

// The dialog's size, 304 x 178 dialog units in the dialog's font: a
// horizontal unit is a quarter of the average character width, a vertical
// one an eighth of the character height.
QSize dialogUnitsSize(const QFontMetrics& metrics) {
    // Multiplying before dividing keeps the precision of integer arithmetic: an average width of 7
    // gives 304 * 7 / 4 = 532, whereas 7 / 4 first would give 1 and a width of 304. A height of 16
    // gives 178 * 16 / 8 = 356.
    return {304 * metrics.averageCharWidth() / 4, 178 * metrics.height() / 8};
}

// The tooltip repeats the whole text, since a long URL or path may not fit its column. The caller
// hands the item to setItem(), and the table then owns it.
QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setToolTip(item->text());
    return item;
}

} // namespace

RecentDownloadDialog::RecentDownloadDialog(DownloadHistory& history, QWidget* parent)
    : QDialog(parent), history_(history), records_(history.records()) {
    setWindowTitle(uiText(u"RECENT_TITLE"));
    // The default opener; setFolderOpener() can replace it after construction.
    openFolder_ = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    list_ = new QTableWidget(static_cast<int>(records_.size()), 3, this);
    list_->setHorizontalHeaderLabels({uiText(u"RECENT_COLUMN_URL"),
                                      uiText(u"RECENT_COLUMN_SAVE_TO"),
                                      uiText(u"RECENT_COLUMN_PROJECT")});
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < 3; ++column) {
        list_->setColumnWidth(column, COLUMN_WIDTHS[column]);
    }
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    for (int row = 0; row < static_cast<int>(records_.size()); ++row) {
        const HistoryRecord& record = records_[static_cast<size_t>(row)];
        list_->setItem(row, 0, cell(record.url));
        list_->setItem(row, 1, cell(record.jobPath));
        list_->setItem(row, 2, cell(record.jobName));
    }
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    // Connected after the rows are filled. The handler uses deleteButton_, which is still null at
    // this point, so nothing that moves the current cell may come before the button is created.
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { updateDeleteButton(); });

    okButton_ = new QPushButton(uiText(u"RECENT_OK"), this);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    deleteButton_ = new QPushButton(uiText(u"RECENT_DELETE"), this);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    deleteButton_->hide();
    cancelButton_ = new QPushButton(uiText(u"RECENT_CANCEL"), this);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    cancelButton_->hide();
    updateDeleteButton();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(dialogUnitsSize(fontMetrics()));
}

void RecentDownloadDialog::deleteSelected() {
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    if (ranges.isEmpty()) {
        return;
    }
    // With single selection of whole rows, the first range is the selected row.
    const int row = ranges.first().topRow();
    if (row < 0 || row >= static_cast<int>(records_.size())) {
        return;
    }
    // This must come before the erase, because the argument refers to an element of records_.
    history_.removeHistoryRecord(records_[static_cast<size_t>(row)]);
    records_.erase(records_.begin() + row);
    // The same index leaves both containers: deleting row 1 of 4 moves the old rows 2 and 3 to 1
    // and 2 in each, so later lookups still match.
    list_->removeRow(row);
    if (list_->rowCount() == 0) {
        updateDeleteButton();
        return;
    }
    const int current = list_->currentRow();
    // currentRow() is -1 when there is no current cell, and row 0 is then selected.
    list_->selectRow(current >= 0 ? current : 0);
    updateDeleteButton();
}

void RecentDownloadDialog::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(records_.size())) {
        return;
    }
    const QString jobPath = QString::fromStdString(records_[static_cast<size_t>(row)].jobPath);
    // For "/data/site.job" this passes "/data". The file itself need not exist, since the folder
    // is taken from the path text.
    openFolder_(QFileInfo(jobPath).absolutePath());
}

void RecentDownloadDialog::updateDeleteButton() {
    deleteButton_->setEnabled(list_->currentRow() >= 0);
}

} // namespace lumetta::ui

// RecentDownloadDialog: the "Recent Download" dialog (Start > Recent
// Download, Ctrl+R): the download history, one row per record, oldest
// first, with the columns "URL", "Save To" (the job path) and "Project
// Name" (the job name).
//
// Double-clicking a row opens the folder of the record's job file in the
// desktop's file manager. "&Ok" closes the dialog. "&Delete" (remove the
// selected record from the history) and "&Cancel" exist but are hidden;
// deleteSelected() does what "&Delete" would.
#pragma once

#include "job/download_history.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QPushButton;
class QTableWidget;

namespace lumetta::ui {

class RecentDownloadDialog : public QDialog {
    Q_OBJECT
public:
    // Opens a folder; the default one asks the desktop to show it.
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit RecentDownloadDialog(DownloadHistory& history, QWidget* parent = nullptr);

    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    QTableWidget* list() const { return list_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // The record shown in `row`.
    const HistoryRecord& recordAt(int row) const { return records_.at(row); }

    // Removes the selected row's record from the history and the row from
    // the list, then selects the current row (the first row when there is
    // none) when rows remain. Nothing happens when no row is selected.
    void deleteSelected();

    // Opens the folder of the record in `row`.
    void openRow(int row);

private:
    void updateDeleteButton();

    DownloadHistory& history_;
    std::vector<HistoryRecord> records_; // one per row, in row order
    FolderOpener openFolder_;
    QTableWidget* list_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace lumetta::ui

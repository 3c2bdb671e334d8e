// "New Download(Collection Mode)": a book from the pages caught into the
// collection. Shows how many URLs the download starts from, asks for the
// save path of the job file, and starts.
//
// Ok refuses, with "Limit Error!", limits that are on with a zero limit;
// then checks the save path; an empty collection is refused with its
// message and the dialog stays open; otherwise the start function (the main
// frame's collection-mode start) runs and the dialog closes.
#pragma once

#include "job/download_options.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace lumetta::ui {

class CollectionDownloadDialog : public QDialog {
    Q_OBJECT
public:
    using Start = std::function<bool(const std::string& jobPath)>;

    // `collectedPages` is the number of pages in the collection.
    CollectionDownloadDialog(const DownloadOptions& options, int collectedPages, QMenu* optionsMenu,
                             Start start, QWidget* parent = nullptr);

    QLabel* statusText() const { return status_; }
    QLineEdit* saveEdit() const { return save_; }

    // The status text for `collectedPages` pages.
    static QString statusFor(int collectedPages);

    void accept() override;

private:
    const DownloadOptions& options_;
    int collectedPages_;
    Start start_;
    QLabel* status_;
    QLineEdit* save_;
};

} // namespace lumetta::ui

// A plain way to start an auto-mode download from the desktop program: the
// root URL and the save path of the job file, checked with the rules and
// messages of the new-download flows. It stands in for the new-download
// wizard and dialogs, which replace it.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace lumetta::ui {

class QuickStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit QuickStartDialog(QWidget* parent = nullptr);

    QLineEdit* urlEdit() const { return url_; }
    QLineEdit* saveEdit() const { return save_; }
    // The checked values, after the dialog was accepted.
    const std::string& rootUrl() const { return rootUrl_; }
    const std::string& savePath() const { return savePath_; }

    void accept() override;

private:
    void browse();

    QLineEdit* url_;
    QLineEdit* save_;
    std::string rootUrl_;
    std::string savePath_;
};

} // namespace lumetta::ui

// "New Download(Auto Mode)": the root URL (a URL box with history), its
// connection test, the save path of the job file, the options menu, and the
// start.
//
// Ok checks the URL, then the save path, and hands both to the start
// function (the main frame's auto-mode start); when that succeeds the URL
// history is saved and the dialog closes. A failed connection test greys
// Ok until a test succeeds.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class HistoryComboBox;

class AutoDownloadDialog : public QDialog {
    Q_OBJECT
public:
    // Starts the download of a checked root URL into the job at a job path;
    // false when it could not start (it has said why).
    using Start = std::function<bool(const std::string& rootUrl, const std::string& jobPath)>;

    // `profile` keeps the URL history; `optionsMenu` is the main menu's
    // Options popup; `initialUrl` is the browser's address, if any.
    AutoDownloadDialog(Profile& profile, QMenu* optionsMenu, const QString& initialUrl, Start start,
                       QWidget* parent = nullptr);

    HistoryComboBox* urlBox() const { return url_; }
    QLineEdit* saveEdit() const { return save_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* okButton() const { return ok_; }
    QProgressBar* testBar() const { return bar_; }
    // The result dialog of a successful test is skipped (tests).
    void setShowTestResult(bool show) { showTestResult_ = show; }

    void accept() override;

private:
    void testConnection();

    Profile& profile_;
    Start start_;
    HistoryComboBox* url_;
    QLineEdit* save_;
    QPushButton* test_;
    QPushButton* ok_;
    QProgressBar* bar_;
    bool showTestResult_ = true;
};

} // namespace lumetta::ui

// The new-download wizard: the work mode, the root URL or the collection,
// and the save path on its first page; the general, download and file-type
// options on the three pages after it; Finish (on the last page) starts the
// download.
//
// Escape does nothing. Cancel and the close box ask "Are you sure to cancel
// now?" first when ASK_BEFORE_CLOSE is 1.
#pragma once

#include "job/system_options.h"

#include <QStringList>
#include <QWizard>
#include <QWizardPage>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class HistoryComboBox;

// The first page: work mode, project URL or collection, save path.
class NewDownloadPage : public QWizardPage {
    Q_OBJECT
public:
    struct Hooks {
        // The work mode was changed on the page (0 collection, 1 auto): the
        // main frame's selector follows.
        std::function<void(int mode)> modeChanged;
        // "&Help": the tutorial of a mode.
        std::function<void(int mode)> showTutorial;
    };

    // `collected` lists the URLs a collection-mode download starts from.
    NewDownloadPage(SystemOptions& system, Profile& profile, const QStringList& collected,
                    const QString& initialUrl, Hooks hooks, QWidget* parent = nullptr);

    int mode() const;
    void setMode(int mode);
    // The values kept by a successful Next.
    const std::string& rootUrl() const { return rootUrl_; }
    const std::string& savePath() const { return savePath_; }

    HistoryComboBox* urlBox() const { return url_; }
    QLineEdit* saveEdit() const { return save_; }
    QLabel* description() const { return description_; }
    QListWidget* collectedList() const { return collected_; }
    QPushButton* testButton() const { return test_; }
    void setShowTestResult(bool show) { showTestResult_ = show; }

    bool validatePage() override;

private:
    void layOut();
    void testConnection();

    SystemOptions& system_;
    Profile& profile_;
    Hooks hooks_;
    QComboBox* modeList_;
    QLabel* description_;
    QListWidget* collected_;
    QLabel* urlLabel_;
    HistoryComboBox* url_;
    QPushButton* test_;
    QLineEdit* save_;
    QProgressBar* bar_;
    std::string rootUrl_;
    std::string savePath_;
    bool showTestResult_ = true;
};

class NewDownloadWizard : public QWizard {
    Q_OBJECT
public:
    // Starts the download the wizard was filled for: the root URL (empty in
    // collection mode) and the job path; false when it could not start.
    using Start =
        std::function<bool(int mode, const std::string& rootUrl, const std::string& jobPath)>;

    NewDownloadWizard(SystemOptions& system, NewDownloadPage* first,
                      const QList<QWizardPage*>& optionPages, Start start,
                      QWidget* parent = nullptr);

    NewDownloadPage* firstPage() const { return first_; }

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool mayClose();

    SystemOptions& system_;
    NewDownloadPage* first_;
    Start start_;
};

} // namespace lumetta::ui

/*
 * Gathers a work mode, a root URL or a list of collected URLs, and a save path, then hands them to
 * a start callback when the wizard finishes. A passed validatePage() keeps the checked values in
 * the first page; accept() reads them back through rootUrl() and savePath() and closes the wizard
 * only if the callback reports success. What the first page shows follows from the mode and the
 * collected list, and layOut() brings it in line after a change. Cancel and the close box both end
 * in reject(), so the question before closing is asked in one place.
 */
#include "ui/new_download_wizard.h"

#include "engine/download_target.h"
#include "job/job_path.h"
#include "job/url_history.h"
#include "ui/connection_tester.h"
#include "ui/download_checks.h"
#include "browser/history_combo_box.h"
#include "browser/string_table.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetta::ui {

NewDownloadPage::NewDownloadPage(SystemOptions& system, Profile& profile,
                                 const QStringList& collected, const QString& initialUrl,
                                 Hooks hooks, QWidget* parent)
    : QWizardPage(parent), system_(system), profile_(profile), hooks_(std::move(hooks)),
      modeList_(new QComboBox(this)), description_(new QLabel(this)),
      collected_(new QListWidget(this)), urlLabel_(new QLabel(uiText(u"URL_LABEL"), this)),
      url_(new HistoryComboBox(this)), test_(new QPushButton(uiText(u"TEST_BUTTON"), this)),
      save_(new QLineEdit(this)), bar_(new QProgressBar(this)) {
    setTitle(uiText(u"WIZARD_START_TITLE"));
    setSubTitle(uiText(u"WIZARD_START_SUBTITLE"));
    modeList_->setObjectName(QStringLiteral("control1119"));
    description_->setObjectName(QStringLiteral("control1126"));
    collected_->setObjectName(QStringLiteral("control1129"));
    urlLabel_->setObjectName(QStringLiteral("control1127"));
    url_->setObjectName(QStringLiteral("control1128"));
    test_->setObjectName(QStringLiteral("control1029"));
    save_->setObjectName(QStringLiteral("control1084"));
    bar_->setObjectName(QStringLiteral("control1061"));

    // The order of these two entries defines the mode numbers, because mode() returns the list
    // index: 0 is collection, 1 is auto.
    modeList_->addItem(uiText(150));
    modeList_->addItem(uiText(151));
    // A stored value other than 0 selects auto; 2, for example, gives index 1.
    modeList_->setCurrentIndex(system_.APP_WORK_MODE == 0 ? 0 : 1);
    auto* help = new QPushButton(uiText(u"HELP_BUTTON"), this);
    help->setObjectName(QStringLiteral("control1120"));
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(uiText(u"WIZARD_WORK_MODE"), this);
    modeLabel->setBuddy(modeList_);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(modeList_, 1);
    modeRow->addWidget(help);

    auto* howTo = new QGroupBox(uiText(u"WIZARD_HOW_TO"), this);
    auto* howToLayout = new QVBoxLayout(howTo);
    description_->setWordWrap(true);
    howToLayout->addWidget(description_);
    collected_->setSortingEnabled(true);
    for (const QString& url : collected) {
        collected_->addItem(url);
    }
    howToLayout->addWidget(collected_, 1);

    auto* project = new QGroupBox(uiText(u"WIZARD_PROJECT_GROUP"), this);
    project->setObjectName(QStringLiteral("control1125"));
    auto* grid = new QGridLayout(project);
    urlLabel_->setBuddy(url_);
    grid->addWidget(urlLabel_, 0, 0);
    grid->addWidget(url_, 0, 1);
    grid->addWidget(test_, 0, 2);
    auto* saveLabel = new QLabel(uiText(u"SAVE_TO_LABEL"), this);
    saveLabel->setBuddy(save_);
    grid->addWidget(saveLabel, 1, 0);
    grid->addWidget(save_, 1, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("control1000"));
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modeRow);
    layout->addWidget(howTo, 1);
    layout->addWidget(project);
    layout->addWidget(bar_);
    bar_->hide();

    openUrlBox(url_, profile_, initialUrl);

    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex(), so
    // setMode() does not call the modeChanged hook back.
    connect(modeList_, &QComboBox::activated, this, [this](int mode) {
        if (hooks_.modeChanged) {
            hooks_.modeChanged(mode);
        }
        layOut();
    });
    connect(help, &QPushButton::clicked, this, [this] {
        if (hooks_.showTutorial) {
            hooks_.showTutorial(mode());
        }
    });
    connect(test_, &QPushButton::clicked, this, &NewDownloadPage::testConnection);
    connect(browse, &QPushButton::clicked, this, [this] { chooseJobFile(this, save_); });
    // Comes last because it reads the current mode and the number of collected URLs, both set up
    // above.
    layOut();
}

int NewDownloadPage::mode() const {
    return modeList_->currentIndex();
}

// Lays the page out itself, since the activated handler does not run for a change made from code.
void NewDownloadPage::setMode(int mode) {
    modeList_->setCurrentIndex(mode == 0 ? 0 : 1);
    layOut();
}

// Shows the URL row in auto mode and the collected list in collection mode, the latter only if it
// has entries. It can be called repeatedly, as each call sets all the visibilities, the colour and
// the text anew.
void NewDownloadPage::layOut() {
    const bool autoMode = mode() == 1;
    urlLabel_->setVisible(autoMode);
    url_->setVisible(autoMode);
    test_->setVisible(autoMode);
    const bool anyCollected = collected_->count() > 0;
    collected_->setVisible(!autoMode && anyCollected);
    // Red marks the one case that validatePage() refuses outright, collection mode with nothing
    // collected. The other cases take the page's own text colour, which also undoes an earlier
    // red.
    QPalette palette = description_->palette();
    palette.setColor(QPalette::WindowText, !autoMode && !anyCollected
                                               ? QColor(255, 0, 0)
                                               : this->palette().color(QPalette::WindowText));
    description_->setPalette(palette);
    if (autoMode) {
        description_->setText(uiText(142));
    } else if (!anyCollected) {
        description_->setText(uiText(136));
    } else {
        // The text carries a %d placeholder for the count, so three collected URLs put "3" in its
        // place.
        description_->setText(
            uiText(135).replace(QStringLiteral("%d"), QString::number(collected_->count())));
    }
}

// Runs the same URL check as validatePage() first, so a refused URL never reaches the connection
// test. The result is local and is not kept in the page.
void NewDownloadPage::testConnection() {
    std::string url;
    if (!checkRootUrl(this, url_, url)) {
        return;
    }
    ConnectResult result;
    runConnectionTest(this, bar_, test_, url, result, showTestResult_);
}

// Makes all its checks before it stores anything, so a refusal leaves the kept values, the URL
// history and the work mode as they were.
bool NewDownloadPage::validatePage() {
    std::string url;
    if (mode() == 0) {
        if (collected_->count() == 0) {
            QMessageBox::warning(this, uiText(u"APP_TITLE"), uiText(136));
            return false;
        }
    } else if (!checkRootUrl(this, url_, url)) {
        return false;
    }
    std::string path;
    if (!checkSavePath(this, save_, path)) {
        return false;
    }
    // In collection mode `url` is still empty here, which clears a root URL kept by an earlier
    // pass in auto mode, as when the user goes back and switches the mode.
    rootUrl_ = url;
    savePath_ = path;
    if (mode() == 1) {
        url_->addCurrentText();
        url_->saveHistoryList(profile_);
    }
    // The option record receives the mode only after the page has passed; choosing another entry
    // in the list does not write it here.
    system_.APP_WORK_MODE = mode();
    return true;
}

// addPage() makes the wizard the owner of the pages, and the order of the calls is the order in
// which they are shown, so `first` has to be added before the option pages.
NewDownloadWizard::NewDownloadWizard(SystemOptions& system, NewDownloadPage* first,
                                     const QList<QWizardPage*>& optionPages, Start start,
                                     QWidget* parent)
    : QWizard(parent), system_(system), first_(first), start_(std::move(start)) {
    setWindowTitle(uiText(u"WIZARD_TITLE"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    addPage(first_);
    for (QWizardPage* page : optionPages) {
        addPage(page);
    }
}

void NewDownloadWizard::accept() {
    // Finish: the page shown stores its choices (the first page keeps its
    // URL and save path) before the start.
    if (!validateCurrentPage()) {
        return;
    }
    // A copy, so the check below works on a local string and the first page's kept value stays
    // unchanged.
    std::string url = first_->rootUrl();
    if (first_->mode() == 1 && !validateRootUrl(url)) {
        return;
    }
    const std::string jobPath = jobPathFromSavePath(first_->savePath());
    // An empty callback counts as a failed start. On failure the wizard stays open with its
    // entries, so the user can correct them and finish again.
    if (!start_ || !start_(first_->mode(), first_->mode() == 1 ? url : std::string(), jobPath)) {
        return;
    }
    QWizard::accept();
}

// Only the value 1 asks; with any other value the wizard closes without a question.
bool NewDownloadWizard::mayClose() {
    if (system_.ASK_BEFORE_CLOSE != 1) {
        return true;
    }
    return QMessageBox::question(this, uiText(u"APP_TITLE"), uiText(u"WIZARD_CANCEL_QUESTION"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void NewDownloadWizard::reject() {
    if (mayClose()) {
        QWizard::reject();
    }
}

// QDialog would turn Escape into reject(), so the key is consumed here before the base class sees
// it.
void NewDownloadWizard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWizard::keyPressEvent(event);
}

void NewDownloadWizard::closeEvent(QCloseEvent* event) {
    // The close box goes through reject, which asks when it should.
    event->ignore();
    // With the event ignored, the window goes away only if reject() reaches QWizard::reject();
    // answering No leaves it open.
    reject();
}

} // namespace lumetta::ui

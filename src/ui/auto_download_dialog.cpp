#include "ui/auto_download_dialog.h"

#include "job/job_path.h"
#include "job/url_history.h"
#include "ui/connection_tester.h"
#include "ui/download_checks.h"
#include "browser/history_combo_box.h"
#include "browser/string_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetta::ui {

AutoDownloadDialog::AutoDownloadDialog(Profile& profile, QMenu* optionsMenu,
                                       const QString& initialUrl, Start start, QWidget* parent)
    : QDialog(parent), profile_(profile), start_(std::move(start)), url_(new HistoryComboBox(this)),
      save_(new QLineEdit(this)), test_(new QPushButton(uiText(u"TEST_BUTTON"), this)),
      ok_(new QPushButton(uiText(u"OK_BUTTON"), this)), bar_(new QProgressBar(this)) {
    setWindowTitle(uiText(u"AUTO_DIALOG_TITLE"));
    url_->setObjectName(QStringLiteral("control1128"));
    save_->setObjectName(QStringLiteral("control1084"));
    test_->setObjectName(QStringLiteral("control1029"));
    ok_->setObjectName(QStringLiteral("control1060"));
    bar_->setObjectName(QStringLiteral("control1061"));

    auto* grid = new QGridLayout;
    auto* urlLabel = new QLabel(uiText(u"URL_LABEL"), this);
    urlLabel->setBuddy(url_);
    grid->addWidget(urlLabel, 0, 0);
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

    auto* options = new QPushButton(uiText(u"OPTIONS_BUTTON"), this);
    options->setObjectName(QStringLiteral("control1035"));
    auto* cancel = new QPushButton(uiText(u"CANCEL_BUTTON"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(options);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    ok_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(bar_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    bar_->hide();
    setMinimumWidth(480);
    url_->setMinimumWidth(340);

    openUrlBox(url_, profile_, initialUrl);

    connect(test_, &QPushButton::clicked, this, &AutoDownloadDialog::testConnection);
    connect(ok_, &QPushButton::clicked, this, &AutoDownloadDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AutoDownloadDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { chooseJobFile(this, save_); });
    connect(options, &QPushButton::clicked, this,
            [options, optionsMenu] { dropOptionsMenu(optionsMenu, options); });
}

void AutoDownloadDialog::testConnection() {
    std::string url;
    if (!checkRootUrl(this, url_, url)) {
        return;
    }
    ConnectResult result;
    const int32_t code = runConnectionTest(this, bar_, test_, url, result, showTestResult_);
    ok_->setEnabled(code == CONNECT_MEASURED);
}

void AutoDownloadDialog::accept() {
    std::string url;
    std::string savePath;
    if (!checkRootUrl(this, url_, url) || !checkSavePath(this, save_, savePath)) {
        return;
    }
    if (!start_ || !start_(url, jobPathFromSavePath(savePath))) {
        return;
    }
    url_->addCurrentText();
    url_->saveHistoryList(profile_);
    QDialog::accept();
}

} // namespace lumetta::ui

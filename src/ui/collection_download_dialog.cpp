/*
 * Shows how many pages a collection download starts from, takes the save path for its job file,
 * and hands that path to a start callback. The constructor builds the window and ties the buttons
 * to helpers, while OK goes through the overridden accept(). There each check can return early and
 * leave the dialog open; only a start that reports success closes it.
 */
#include "ui/collection_download_dialog.h"

#include "job/job_path.h"
#include "ui/download_checks.h"
#include "browser/string_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetta::ui {

QString CollectionDownloadDialog::statusFor(int collectedPages) {
    // A count of 12 puts "12" in place of "%d" in text 135. Zero and negative counts get text 136,
    // the same message accept() shows when it refuses an empty collection.
    if (collectedPages > 0) {
        return uiText(135).replace(QStringLiteral("%d"), QString::number(collectedPages));
    }
    return uiText(136);
}

// The options are kept by reference, so they must outlive the dialog, and accept() sees the values
// current at the moment of the click. The page count is a copy and stays as it was when the dialog
// opened.
CollectionDownloadDialog::CollectionDownloadDialog(const DownloadOptions& options,
                                                   int collectedPages, QMenu* optionsMenu,
                                                   Start start, QWidget* parent)
    : QDialog(parent), options_(options), collectedPages_(collectedPages), start_(std::move(start)),
      status_(new QLabel(statusFor(collectedPages), this)), save_(new QLineEdit(this)) {
    setWindowTitle(uiText(u"COLLECTION_DIALOG_TITLE"));
    status_->setObjectName(QStringLiteral("control1117"));
    status_->setWordWrap(true);
    save_->setObjectName(QStringLiteral("control1115"));
    auto* help = new QPushButton(uiText(u"HELP_BUTTON"), this);
    help->setObjectName(QStringLiteral("control1116"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("control1000"));
    auto* optionsButton = new QPushButton(uiText(u"OPTIONS_BUTTON"), this);
    optionsButton->setObjectName(QStringLiteral("control1114"));
    auto* ok = new QPushButton(uiText(u"OK_BUTTON"), this);
    ok->setObjectName(QStringLiteral("control1113"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(uiText(u"CANCEL_BUTTON"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(status_, 1);
    // Top alignment keeps the button level with the first line when the status text wraps.
    top->addWidget(help, 0, Qt::AlignTop);
    auto* saveRow = new QGridLayout;
    auto* saveLabel = new QLabel(uiText(u"SAVE_TO_COLLECTION_LABEL"), this);
    saveLabel->setBuddy(save_);
    saveRow->addWidget(saveLabel, 0, 0);
    saveRow->addWidget(save_, 0, 1);
    saveRow->addWidget(browse, 0, 2);
    saveRow->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(optionsButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(saveRow);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(help, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, uiText(u"APP_TITLE"), uiText(u"ANCHOR_HELP_MESSAGE"));
    });
    connect(browse, &QPushButton::clicked, this, [this] { chooseJobFile(this, save_); });
    connect(optionsButton, &QPushButton::clicked, this,
            [optionsButton, optionsMenu] { dropOptionsMenu(optionsMenu, optionsButton); });
    connect(ok, &QPushButton::clicked, this, &CollectionDownloadDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CollectionDownloadDialog::reject);
}

void CollectionDownloadDialog::accept() {
    // Zeros count only while limits are on: with ENABLE_LIMIT 1, a MAX_FILE_NUM of 500 and a
    // MAX_FILE_SIZE of 0 is refused, but with ENABLE_LIMIT 0 the same values pass.
    if (options_.ENABLE_LIMIT == 1 && (options_.MAX_FILE_NUM == 0 || options_.MAX_FILE_SIZE == 0 ||
                                       options_.MAX_TOTLE_SIZE == 0)) {
        QMessageBox::warning(this, uiText(u"APP_TITLE"), uiText(u"LIMIT_ERROR"));
        return;
    }
    std::string savePath;
    if (!checkSavePath(this, save_, savePath)) {
        return;
    }
    if (collectedPages_ <= 0) {
        QMessageBox::warning(this, uiText(u"APP_TITLE"), uiText(136));
        return;
    }
    // Calling an empty std::function would throw, so it is tested first. A start that returns
    // false leaves the dialog open with the entered path intact.
    if (!start_ || !start_(jobPathFromSavePath(savePath))) {
        return;
    }
    QDialog::accept();
}

} // namespace lumetta::ui

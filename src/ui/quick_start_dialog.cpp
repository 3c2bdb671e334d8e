/*
 * Asks for a root URL and a job path and keeps them for the caller once both pass their checks.
 * The browse button only fills the path box; the checks run in accept(), which the OK button
 * calls. A failed check shows a warning, moves the focus to the box concerned and leaves the
 * dialog open.
 */
#include "ui/quick_start_dialog.h"

#include "engine/download_target.h"
#include "ui/string_table.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace lumetta::ui {

QuickStartDialog::QuickStartDialog(QWidget* parent)
    : QDialog(parent), url_(new QLineEdit(this)), save_(new QLineEdit(this)) {
    setWindowTitle(uiText(u"QUICK_START_TITLE"));
    url_->setObjectName(QStringLiteral("url"));
    save_->setObjectName(QStringLiteral("savePath"));
    auto* form = new QFormLayout(this);
    form->addRow(uiText(u"QUICK_START_URL"), url_);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(save_, 1);
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    saveRow->addWidget(browseButton);
    form->addRow(uiText(u"QUICK_START_SAVE"), saveRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(browseButton, &QPushButton::clicked, this, &QuickStartDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QuickStartDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QuickStartDialog::reject);
    resize(520, sizeHint().height());
}

void QuickStartDialog::browse() {
    QString path =
        QFileDialog::getSaveFileName(this, QString(), save_->text(), uiText(u"QUICK_START_FILTER"));
    // An empty path means the file dialog was cancelled, so the box keeps its text.
    if (path.isEmpty()) {
        return;
    }
    // "site" becomes "site.job", while "site.JOB" is kept as it is. A path typed straight into the
    // box does not pass through here.
    if (!path.endsWith(QStringLiteral(".job"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".job");
    }
    save_->setText(path);
}

void QuickStartDialog::accept() {
    std::string url = url_->text().toStdString();
    // The URL comes first, so a bad one ends the attempt before anything at the save path is
    // removed.
    if (!validateRootUrl(url)) {
        QMessageBox::warning(this, uiText(u"APP_TITLE"),
                             QString::fromUtf8(INVALID_URL_MESSAGE.data(),
                                               static_cast<qsizetype>(INVALID_URL_MESSAGE.size())));
        url_->setFocus();
        return;
    }
    std::string path = save_->text().toStdString();
    // The order matters: removal is tried only on a path that passed validation. A failed removal
    // gives the same warning as a bad path.
    if (!validateSavePath(path) || !removeFileAtSavePath(path)) {
        QMessageBox::warning(
            this, uiText(u"APP_TITLE"),
            QString::fromUtf8(INVALID_SAVE_PATH_MESSAGE.data(),
                              static_cast<qsizetype>(INVALID_SAVE_PATH_MESSAGE.size())));
        save_->setFocus();
        return;
    }
    // Set only after both checks, so a failed attempt leaves the earlier values in place.
    rootUrl_ = url;
    savePath_ = path;
    QDialog::accept();
}

} // namespace lumetta::ui

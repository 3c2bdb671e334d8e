/*
 * Checks the input of a new download and reports failure in one way: a warning box, then the focus
 * on the faulty control, then false. The two checks hand the text back through their reference
 * argument, and they have side effects: one rewrites the URL box, the other deletes a file. The
 * other functions prepare the same dialogs.
 */
#include "ui/download_checks.h"

#include "engine/download_target.h"
#include "job/url_history.h"
#include "browser/history_combo_box.h"
#include "browser/string_table.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace lumetta::ui {
namespace {

QString fromView(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool checkRootUrl(QWidget* dialog, HistoryComboBox* box, std::string& url) {
    url = box->currentText().toStdString();
    if (validateRootUrl(url)) {
        // The box shows, and its history keeps, the URL as it is used.
        box->setEditText(QString::fromStdString(url));
        return true;
    }
    QMessageBox::warning(dialog, uiText(u"APP_TITLE"), fromView(INVALID_URL_MESSAGE));
    box->setFocus();
    return false;
}

bool checkSavePath(QWidget* dialog, QLineEdit* edit, std::string& path) {
    path = edit->text().toStdString();
    // The order matters: the file is removed only once the path has passed validation. A failed
    // removal is reported with the same message as an invalid path.
    if (validateSavePath(path) && removeFileAtSavePath(path)) {
        return true;
    }
    QMessageBox::warning(dialog, uiText(u"APP_TITLE"), fromView(INVALID_SAVE_PATH_MESSAGE));
    edit->setFocus();
    return false;
}

QString withJobExtension(const QString& name) {
    // "site.JOB" stays as it is, while "site.zip" becomes "site.zip.job".
    if (name.endsWith(QStringLiteral(".job"), Qt::CaseInsensitive)) {
        return name;
    }
    return name + QStringLiteral(".job");
}

void chooseJobFile(QWidget* dialog, QLineEdit* edit) {
    const QString chosen =
        QFileDialog::getSaveFileName(dialog, QString(), edit->text(), uiText(u"JOB_FILE_FILTER"));
    // getSaveFileName returns an empty string when the dialog is cancelled.
    if (!chosen.isEmpty()) {
        edit->setText(withJobExtension(chosen));
    }
}

void openUrlBox(HistoryComboBox* box, const Profile& profile, const QString& initialUrl) {
    // The section is set before loading because loadHistoryList is told only the profile, not
    // which list to read.
    box->setHistorySection(OUTPUT_URL_HISTORY_SECTION, URL_HISTORY_MAXIMUM);
    box->loadHistoryList(profile);
    const QString address = initialUrl.trimmed();
    if (!address.isEmpty()) {
        box->setEditText(address);
    } else if (box->count() > 0) {
        box->setCurrentIndex(0);
    }
}

void dropOptionsMenu(QMenu* menu, QWidget* button) {
    if (menu != nullptr) {
        menu->exec(button->mapToGlobal(QPoint(0, 0)));
    }
}

} // namespace lumetta::ui

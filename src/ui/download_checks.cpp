#include "ui/download_checks.h"

#include "engine/download_target.h"
#include "ui/history_combo_box.h"
#include "ui/string_table.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace lumetta::ui {
namespace {

QString fromView(std::string_view text) {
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
    if (validateSavePath(path) && removeFileAtSavePath(path)) {
        return true;
    }
    QMessageBox::warning(dialog, uiText(u"APP_TITLE"), fromView(INVALID_SAVE_PATH_MESSAGE));
    edit->setFocus();
    return false;
}

QString withJobExtension(const QString& name) {
    if (name.endsWith(QStringLiteral(".job"), Qt::CaseInsensitive)) {
        return name;
    }
    return name + QStringLiteral(".job");
}

QString askJobFile(QWidget* dialog, const QString& current) {
    const QString chosen =
        QFileDialog::getSaveFileName(dialog, QString(), current, uiText(u"JOB_FILE_FILTER"));
    return chosen.isEmpty() ? QString() : withJobExtension(chosen);
}

} // namespace lumetta::ui

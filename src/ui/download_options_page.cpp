/*
 * Moves the download mode and limits between the form's controls and the caller's DownloadOptions
 * record. read() fills the controls and sets which of them are enabled; later clicks on the radio
 * buttons and the limit box update that state through the two apply methods. canLeave() and
 * check() refuse bad input with a message and put the focus on the control at fault. write() then
 * copies the controls back, storing only what belongs to the chosen mode and, for the limits, only
 * when they are enabled. The record is held by reference, so it must outlive the page.
 */
#include "ui/download_options_page.h"

#include "browser/string_table.h"
#include "ui_download_options_page.h"

#include <QMessageBox>
#include <QRegularExpressionValidator>

namespace lumetta::ui {

namespace {

// A text read as a decimal number, 0 when it is not one.
int32_t numberOrZero(const QString& text) {
    // toInt also fails on numbers beyond the int range, so both an empty text and "99999999999"
    // give 0.
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    return isNumber ? value : 0;
}

void fillPresets(QComboBox* list, const QString& presets, int32_t value) {
    // The presets come as one text separated by semicolons: "10;50;100" would add three entries.
    list->addItems(presets.split(u';', Qt::SkipEmptyParts));
    // Adding entries to an empty list selects the first one. Clearing the selection before setting
    // the text lets the box show the stored value even when it is no preset.
    list->setCurrentIndex(-1);
    list->setEditText(QString::number(value));
}

} // namespace

DownloadOptionsPage::DownloadOptionsPage(DownloadOptions& options, const SystemOptions& system,
                                         QWidget* parent)
    : OptionsPage(parent), form_(std::make_unique<Ui::DownloadOptionsPage>()), options_(options),
      system_(system) {
    form_->setupUi(this);
    setTexts();
    // The pattern only keeps out non-digits; it accepts an empty text and any length. Range and
    // overflow are therefore dealt with in canLeave() and numberOrZero().
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    form_->control1100->setValidator(digits);
    form_->control1101->setValidator(digits);
    form_->control1105->setValidator(digits);
    // clicked is sent for user actions, not for setChecked(), so read() has to call the apply
    // methods itself after it sets the buttons.
    for (QRadioButton* radio :
         {form_->control1063, form_->control1064, form_->control1065, form_->control1066}) {
        connect(radio, &QRadioButton::clicked, this, &DownloadOptionsPage::applyModeEnabling);
    }
    connect(form_->control1104, &QCheckBox::clicked, this,
            &DownloadOptionsPage::applyLimitEnabling);
}

// Defined here because unique_ptr needs the complete form class to delete it, and the header only
// declares that class.
DownloadOptionsPage::~DownloadOptionsPage() = default;

QString DownloadOptionsPage::tabCaption() const {
    return uiText(u"OPTIONS_TAB_DOWNLOAD");
}
QString DownloadOptionsPage::wizardTitle() const {
    return uiText(u"WIZARD_DOWNLOAD_TITLE");
}
QString DownloadOptionsPage::wizardSubTitle() const {
    return uiText(u"WIZARD_DOWNLOAD_SUBTITLE");
}

void DownloadOptionsPage::setWizardPhrase(const QString& phrase) {
    wizardPhrase_ = phrase;
}

void DownloadOptionsPage::setTexts() {
    Ui::DownloadOptionsPage& f = *form_;
    f.groupDownloadMode->setTitle(uiText(u"OPTIONS_GROUP_DOWNLOAD_MODE"));
    f.control1063->setText(uiText(u"OPTIONS_MODE_ALL_LINKS"));
    f.control1109->setText(uiText(u"OPTIONS_DOWN_LAY"));
    f.control1070->setText(uiText(u"OPTIONS_ENABLE_EDIT"));
    f.control1064->setText(uiText(u"OPTIONS_MODE_SAME_HOST"));
    f.control1065->setText(uiText(u"OPTIONS_MODE_SAME_SITE"));
    f.control1066->setText(uiText(u"OPTIONS_MODE_URL_PHRASE"));
    f.groupDownloadLimit->setTitle(uiText(u"OPTIONS_GROUP_DOWNLOAD_LIMIT"));
    f.control1104->setText(uiText(u"OPTIONS_ENABLE_LIMIT"));
    f.control1137->setText(uiText(u"OPTIONS_MAX_TOTLE_SIZE"));
    f.control1138->setText(uiText(u"OPTIONS_MAX_FILE_SIZE"));
    f.control1139->setText(uiText(u"OPTIONS_MAX_FILE_NUM"));
    f.labelTotalMb->setText(uiText(u"OPTIONS_MB"));
    f.labelFileMb->setText(uiText(u"OPTIONS_MB"));
}

void DownloadOptionsPage::read() {
    Ui::DownloadOptionsPage& f = *form_;
    if (system_.APP_WORK_MODE == 1) {
        QRadioButton* radios[] = {f.control1063, f.control1064, f.control1065, f.control1066};
        // Modes count from 1 and the array from 0: mode 3 checks radios[2], which is control1065.
        // The range test guards the array index; a mode outside it leaves the buttons as the form
        // set them.
        if (options_.DOWN_MODE >= DOWN_MODE_ALL_LINKS &&
            options_.DOWN_MODE <= DOWN_MODE_URL_PHRASE) {
            radios[options_.DOWN_MODE - 1]->setChecked(true);
        }
    } else {
        f.control1063->setChecked(true);
        f.control1064->setEnabled(false);
        f.control1065->setEnabled(false);
        f.control1066->setEnabled(false);
        options_.DOWN_MODE = DOWN_MODE_ALL_LINKS;
    }
    // Must follow the radio buttons' setup, since the enabling is worked out from which one is
    // checked.
    applyModeEnabling();
    f.control1025->setValue(options_.DOWN_LAY);
    f.control1070->setChecked(options_.ENABLE_EDIT != 0);
    // The phrase is filled in only when the page opens on mode 4. A user who switches to that mode
    // later types it, and check() insists that there is one.
    if (f.control1066->isChecked()) {
        const bool fromWizard = wizardPhrase_.has_value() && system_.USE_WARZARD != 0;
        f.control1143->setText(fromWizard ? *wizardPhrase_
                                          : QString::fromStdString(options_.URL_PHRASE));
    }
    f.control1104->setChecked(options_.ENABLE_LIMIT != 0);
    applyLimitEnabling();
    fillPresets(f.control1100, uiText(140), options_.MAX_TOTLE_SIZE);
    fillPresets(f.control1101, uiText(141), options_.MAX_FILE_SIZE);
    f.control1105->setText(QString::number(options_.MAX_FILE_NUM));
}

void DownloadOptionsPage::applyModeEnabling() {
    Ui::DownloadOptionsPage& f = *form_;
    const bool allLinks = f.control1063->isChecked();
    f.control1025->setEnabled(allLinks);
    f.control1109->setEnabled(allLinks);
    f.control1070->setEnabled(allLinks);
    f.control1143->setEnabled(f.control1066->isChecked());
}

void DownloadOptionsPage::applyLimitEnabling() {
    Ui::DownloadOptionsPage& f = *form_;
    const bool limits = f.control1104->isChecked();
    // The element type is spelled out because combo box, line edit and label pointers have no
    // common type the compiler could deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{
             f.control1100, f.control1101, f.control1105, f.control1137, f.control1138,
             f.control1139, f.labelTotalMb, f.labelFileMb}) {
        control->setEnabled(limits);
    }
}

bool DownloadOptionsPage::canLeave() {
    // A page that is not opened has nothing typed by the user to judge, so it never blocks
    // leaving.
    if (!isOpened()) {
        return true;
    }
    bool isNumber = false;
    const int files = form_->control1105->text().toInt(&isNumber);
    // The digits validator does not limit the range, so it is tested here: an empty text, "0" and
    // "1000001" are refused, "1" and "1000000" pass.
    if (isNumber && files >= MIN_FILES && files <= MAX_FILES) {
        return true;
    }
    // Each arg() call fills the lowest-numbered place marker left, so the text must give the
    // minimum a lower number than the maximum.
    QMessageBox::warning(this, uiText(u"APP_TITLE"), uiText(61714).arg(MIN_FILES).arg(MAX_FILES));
    form_->control1105->setFocus();
    form_->control1105->selectAll();
    return false;
}

bool DownloadOptionsPage::check() {
    // Only mode 4 needs a phrase. The text is not trimmed, so a single space counts as one.
    if (!form_->control1066->isChecked() || !form_->control1143->text().isEmpty()) {
        return true;
    }
    QMessageBox box(QMessageBox::NoIcon, uiText(u"APP_TITLE"), uiText(u"OPTIONS_EMPTY_PHRASE"),
                    QMessageBox::Ok, this);
    box.exec();
    form_->control1143->setFocus();
    return false;
}

void DownloadOptionsPage::write() {
    const Ui::DownloadOptionsPage& f = *form_;
    // These are the values for modes 2 to 4; the last branch below overwrites them for mode 1.
    options_.DOWN_LAY = 1;
    options_.ENABLE_EDIT = 0;
    if (f.control1064->isChecked()) {
        options_.DOWN_MODE = DOWN_MODE_SAME_HOST;
    } else if (f.control1065->isChecked()) {
        options_.DOWN_MODE = DOWN_MODE_SAME_SITE;
    } else if (f.control1066->isChecked()) {
        options_.DOWN_MODE = DOWN_MODE_URL_PHRASE;
        // The phrase is stored in this branch alone, so choosing another mode keeps the earlier
        // one in the record.
        options_.URL_PHRASE = f.control1143->text().toStdString();
    } else {
        // Also reached when no radio button is checked, so the record ends up with a valid mode
        // either way.
        options_.DOWN_MODE = DOWN_MODE_ALL_LINKS;
        options_.DOWN_LAY = f.control1025->value();
        options_.ENABLE_EDIT = f.control1070->isChecked() ? 1 : 0;
    }
    options_.ENABLE_LIMIT = f.control1104->isChecked() ? 1 : 0;
    // Leaving here keeps the earlier limits in the record, ready to be shown again when the user
    // next enables them.
    if (options_.ENABLE_LIMIT == 0) {
        return;
    }
    options_.MAX_TOTLE_SIZE = numberOrZero(f.control1100->currentText());
    options_.MAX_FILE_SIZE = numberOrZero(f.control1101->currentText());
    options_.MAX_FILE_NUM = numberOrZero(f.control1105->text());
}

} // namespace lumetta::ui

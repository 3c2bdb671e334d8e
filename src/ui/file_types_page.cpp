/*
 * Maps seven check boxes to elements 0 to 6 of DOWN_TYPES by position. boxes() fixes that order,
 * and the constructor, read() and write() all go through it, so a box's place in the array decides
 * its caption and the element it stores.
 */
#include "ui/file_types_page.h"

#include "ui/options_sheet.h"
#include "browser/string_table.h"
#include "ui_file_types_page.h"

namespace lumetta::ui {

FileTypesPage::FileTypesPage(DownloadOptions& options, bool inWizard, QWidget* parent)
    : OptionsPage(parent), form_(std::make_unique<Ui::FileTypesPage>()), options_(options) {
    form_->setupUi(this);
    Ui::FileTypesPage& f = *form_;
    f.groupFileTypes->setTitle(uiText(u"OPTIONS_GROUP_FILE_TYPES"));
    // Listed in the order of boxes(), as both arrays are walked with one index; a key out of place
    // would label the wrong type.
    const std::array<const char16_t*, 7> keys{
        u"OPTIONS_TYPE_HTML", u"OPTIONS_TYPE_IMAGE", u"OPTIONS_TYPE_ARCHIVE", u"OPTIONS_TYPE_MEDIA",
        u"OPTIONS_TYPE_SWF",  u"OPTIONS_TYPE_PDF",   u"OPTIONS_TYPE_CHM"};
    const std::array<QCheckBox*, 7> all = boxes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i]->setText(uiText(keys[i]));
    }
    f.control1140->setText(uiText(u"OPTIONS_ADVANCE"));
    // Outside the wizard the button is only hidden, so its connection below does no harm.
    f.control1140->setVisible(inWizard);
    connect(f.control1140, &QPushButton::clicked, this, &FileTypesPage::openAdvanceSheet);
}

FileTypesPage::~FileTypesPage() = default;

QString FileTypesPage::tabCaption() const {
    return uiText(u"OPTIONS_TAB_FILE_TYPES");
}
QString FileTypesPage::wizardTitle() const {
    return uiText(u"WIZARD_FILE_TYPES_TITLE");
}
QString FileTypesPage::wizardSubTitle() const {
    return uiText(u"WIZARD_FILE_TYPES_SUBTITLE");
}

std::array<QCheckBox*, 7> FileTypesPage::boxes() const {
    const Ui::FileTypesPage& f = *form_;
    // The position is the DOWN_TYPES index, not the control number: control1075 is sixth here and
    // so stands for element 5.
    return {f.control1069, f.control1070, f.control1071, f.control1072,
            f.control1073, f.control1075, f.control1076};
}

void FileTypesPage::read() {
    const std::array<QCheckBox*, 7> all = boxes();
    all[0]->setChecked(true);
    all[0]->setEnabled(false);
    for (std::size_t i = 1; i < all.size(); ++i) {
        all[i]->setChecked(options_.DOWN_TYPES[i] != 0);
    }
}

void FileTypesPage::write() {
    const std::array<QCheckBox*, 7> all = boxes();
    // Stored as a constant, whatever the record held before; the loops therefore start at 1.
    options_.DOWN_TYPES[0] = 1;
    for (std::size_t i = 1; i < all.size(); ++i) {
        options_.DOWN_TYPES[i] = all[i]->isChecked() ? 1 : 0;
    }
}

void FileTypesPage::openAdvanceSheet() {
    // exec() blocks until the sheet is closed, and the unique_ptr then deletes it, so a new sheet
    // is built on each click.
    const std::unique_ptr<OptionsSheet> sheet = OptionsSheet::advance(options_, this);
    sheet->exec();
}

} // namespace lumetta::ui

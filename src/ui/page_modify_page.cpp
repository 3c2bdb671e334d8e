/*
 * Shows the clearing flags of a DownloadOptions record as check boxes and writes them back.
 * clearBoxes() pairs each box with its record field, and captions, reading, storing and the
 * reaction to the default box all loop over that one table. The record changes only in write();
 * until then edits live in the boxes alone.
 */
#include "ui/page_modify_page.h"

#include "browser/string_table.h"
#include "ui_page_modify_page.h"

namespace lumetta::ui {

PageModifyPage::PageModifyPage(DownloadOptions& options, QWidget* parent)
    : OptionsPage(parent), form_(std::make_unique<Ui::PageModifyPage>()), options_(options) {
    form_->setupUi(this);
    Ui::PageModifyPage& f = *form_;
    f.groupClearTags->setTitle(uiText(u"OPTIONS_GROUP_CLEAR_TAGS"));
    // Paired with clearBoxes() by position, so both lists must keep the same order, or a box would
    // carry another flag's caption.
    const std::array<const char16_t*, 10> keys{
        u"OPTIONS_CLEAR_SCRIPT",      u"OPTIONS_CLEAR_NOSCRIPT",    u"OPTIONS_CLEAR_LOAD",
        u"OPTIONS_CLEAR_UNLOAD",      u"OPTIONS_CLEAR_MOUSE_CLICK", u"OPTIONS_CLEAR_MOUSE_LEAVE",
        u"OPTIONS_CLEAR_MOUSE_ENTER", u"OPTIONS_CLEAR_MOUSE_OVER",  u"OPTIONS_CLEAR_MOUSE_OUT",
        u"OPTIONS_CLEAR_MOUSE_DOWN"};
    const std::array<ClearBox, 10> all = clearBoxes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].box->setText(uiText(keys[i]));
    }
    f.control1071->setText(uiText(u"OPTIONS_MODIFY_DEF"));
    // clicked fires for user action but not for setChecked(), so read() can set the default box
    // without this handler overwriting the stored marks.
    connect(f.control1071, &QCheckBox::clicked, this, &PageModifyPage::defaultClicked);
}

// Defined here because the unique_ptr needs the complete generated form type to delete it.
PageModifyPage::~PageModifyPage() = default;

QString PageModifyPage::tabCaption() const {
    return uiText(u"OPTIONS_TAB_PAGE_MODIFY");
}

std::array<PageModifyPage::ClearBox, 10> PageModifyPage::clearBoxes() const {
    const Ui::PageModifyPage& f = *form_;
    return {{
        {f.control1074, &DownloadOptions::CLEAR_SCRIPT},
        {f.control1069, &DownloadOptions::CLEAR_NOSCRIPT},
        {f.control1077, &DownloadOptions::CLEAR_LOAD},
        {f.control1070, &DownloadOptions::CLEAR_UNLOAD},
        {f.control1111, &DownloadOptions::CLEAR_MOUSE_CLICK},
        {f.control1072, &DownloadOptions::CLEAR_MOUSE_LEAVE},
        {f.control1073, &DownloadOptions::CLEAR_MOUSE_ENTER},
        {f.control1075, &DownloadOptions::CLEAR_MOUSE_OVER},
        {f.control1076, &DownloadOptions::CLEAR_MOUSE_OUT},
        {f.control1078, &DownloadOptions::CLEAR_MOUSE_DOWN},
    }};
}

void PageModifyPage::read() {
    const bool byDefault = options_.MODIFY_DEF != 0;
    form_->control1071->setChecked(byDefault);
    for (const ClearBox& clear : clearBoxes()) {
        // Any nonzero value shows as checked, and write() turns it into 1. The stored marks are
        // shown even when the default is on, so a flag of 0 then appears as an unchecked, disabled
        // box.
        clear.box->setChecked(options_.*clear.field != 0);
        clear.box->setEnabled(!byDefault);
    }
}

void PageModifyPage::defaultClicked(bool checked) {
    for (const ClearBox& clear : clearBoxes()) {
        if (checked) {
            clear.box->setChecked(true);
        }
        clear.box->setEnabled(!checked);
    }
}

void PageModifyPage::write() {
    options_.MODIFY_DEF = form_->control1071->isChecked() ? 1 : 0;
    for (const ClearBox& clear : clearBoxes()) {
        // Disabled boxes are stored too, with whatever mark they show.
        options_.*clear.field = clear.box->isChecked() ? 1 : 0;
    }
}

} // namespace lumetta::ui

/*
 * Puts a page's read, check and write steps behind one opened flag, so controls that were never
 * filled can neither refuse nor overwrite the record.
 */
#include "ui/options_page.h"

namespace lumetta::ui {

OptionsPage::OptionsPage(QWidget* parent) : QWidget(parent) {}

void OptionsPage::open() {
    if (opened_) {
        return;
    }
    opened_ = true;
    read();
}

bool OptionsPage::validate() {
    if (!opened_) {
        return true;
    }
    return canLeave() && check();
}

bool OptionsPage::store() {
    if (!opened_) {
        return true;
    }
    if (!validate()) {
        return false;
    }
    write();
    return true;
}

} // namespace lumetta::ui

/*
 * Embeds one options page in a wizard page and hands the wizard's calls on to it.
 */
#include "ui/options_wizard_page.h"

#include "ui/options_page.h"

#include <QVBoxLayout>

namespace lumetta::ui {

OptionsWizardPage::OptionsWizardPage(OptionsPage* page, QWidget* parent)
    : QWizardPage(parent), page_(page) {
    setTitle(page->wizardTitle());
    setSubTitle(page->wizardSubTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the page to the layout reparents it to this wizard page, which then deletes it.
    layout->addWidget(page);
}

void OptionsWizardPage::initializePage() {
    page_->open();
}

bool OptionsWizardPage::validatePage() {
    return page_->store();
}

} // namespace lumetta::ui

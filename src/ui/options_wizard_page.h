// OptionsWizardPage: an options page as a page of the new-download wizard.
//
// The wizard page takes the options page as its only child and its header
// texts (title and subtitle) from it. Showing the wizard page opens the
// options page (the first time only); Next or Finish stores it, and a
// refusal keeps the wizard on the page. Back stores nothing.
#pragma once

#include <QWizardPage>

namespace lumetta::ui {

class OptionsPage;

class OptionsWizardPage : public QWizardPage {
    Q_OBJECT
public:
    // Takes ownership of `page`.
    explicit OptionsWizardPage(OptionsPage* page, QWidget* parent = nullptr);

    OptionsPage* optionsPage() const { return page_; }

    void initializePage() override;
    bool validatePage() override;

private:
    OptionsPage* page_;
};

} // namespace lumetta::ui

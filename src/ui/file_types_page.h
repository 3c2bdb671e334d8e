// The file-types page: DOWN_TYPES of DownloadOptions. Tab "File Types";
// page 4, the last, of the new-download wizard.
//
// Element 0 ("html,text") is always 1: its box is checked and disabled.
// Elements 1 to 6 have a box each ("Image(jpg,gif,jpeg,bmp,png)", "zip,rar",
// "Audio(mp3,wma,wav),Video(flv,wmv,rm)", "swf", "pdf", "chm"); elements 7
// to 9 are left as they are.
//
// In the wizard (the flag given at construction) the page shows "Advance",
// which opens the reduced download sheet "Advance Options" (proxy and page
// modification) on the same record.
#pragma once

#include "job/download_options.h"
#include "ui/options_page.h"

#include <memory>

class QCheckBox;

namespace Ui {
class FileTypesPage;
}

namespace lumetta::ui {

class FileTypesPage : public OptionsPage {
    Q_OBJECT
public:
    FileTypesPage(DownloadOptions& options, bool inWizard, QWidget* parent = nullptr);
    ~FileTypesPage() override;

    QString tabCaption() const override;
    QString wizardTitle() const override;
    QString wizardSubTitle() const override;

    const Ui::FileTypesPage& form() const { return *form_; }

protected:
    void read() override;
    void write() override;

private:
    // The boxes of elements 0 to 6, in element order.
    std::array<QCheckBox*, 7> boxes() const;
    void openAdvanceSheet();

    std::unique_ptr<Ui::FileTypesPage> form_;
    DownloadOptions& options_;
};

} // namespace lumetta::ui

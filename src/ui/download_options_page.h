// The download options page: the download mode and limits of
// DownloadOptions. Tab "Download"; page 3 of the new-download wizard.
//
// Modes: "All URL in  html page" (DOWN_MODE 1, with "Download depth:"
// DOWN_LAY 1..6 and "Manually auditing" ENABLE_EDIT, both enabled only in
// this mode), "All the relation pages in web host" (2), "All the relation
// pages in web site" (3), "A word or phrase in URL " (4, with the phrase
// URL_PHRASE, enabled only in this mode). In collection mode (SystemOptions
// APP_WORK_MODE 0) the page opens on mode 1 with the other three disabled
// and sets DOWN_MODE to 1 at once, whatever happens to the sheet after.
//
// Limits: "Enable limit" ENABLE_LIMIT enables "Max total size:"
// MAX_TOTLE_SIZE and "Max file size:" MAX_FILE_SIZE (megabytes; editable
// lists with preset values; a text that is not a number stores 0) and
// "Max files:" MAX_FILE_NUM. The limits are stored only while "Enable
// limit" is checked.
//
// Refusals: leaving the page (and so storing it) needs "Max files:" to hold
// an integer from 1 to 1000000, limits enabled or not; storing mode 4 needs
// a phrase. Modes 2 to 4 store DOWN_LAY 1 and ENABLE_EDIT 0.
//
// In the wizard, setWizardPhrase gives the text the phrase box starts with
// when the page opens on mode 4 (the URL of the wizard's first page, or the
// first collected link); it is used only while USE_WARZARD is 1, otherwise
// and outside the wizard the box starts with URL_PHRASE.
#pragma once

#include "job/download_options.h"
#include "job/system_options.h"
#include "ui/options_page.h"

#include <memory>
#include <optional>

namespace Ui {
class DownloadOptionsPage;
}

namespace lumetta::ui {

class DownloadOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    // The smallest and largest "Max files:".
    static constexpr int MIN_FILES = 1;
    static constexpr int MAX_FILES = 1000000;

    DownloadOptionsPage(DownloadOptions& options, const SystemOptions& system,
                        QWidget* parent = nullptr);
    ~DownloadOptionsPage() override;

    QString tabCaption() const override;
    QString wizardTitle() const override;
    QString wizardSubTitle() const override;

    // Marks the page as a wizard page; see above. Takes effect at open.
    void setWizardPhrase(const QString& phrase);

    bool canLeave() override;

    const Ui::DownloadOptionsPage& form() const { return *form_; }

protected:
    void read() override;
    bool check() override;
    void write() override;

private:
    void setTexts();
    void applyModeEnabling();
    void applyLimitEnabling();

    std::unique_ptr<Ui::DownloadOptionsPage> form_;
    DownloadOptions& options_;
    const SystemOptions& system_;
    std::optional<QString> wizardPhrase_;
};

} // namespace lumetta::ui

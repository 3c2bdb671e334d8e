// The page-modification page: what the cleaning step removes from saved
// pages (the CLEAR_ flags and MODIFY_DEF of DownloadOptions). Tab "Page
// Modify", group "Clear html page tags".
//
// Ten "Clear" boxes, one per CLEAR_ flag, and "Default" MODIFY_DEF. The ten
// boxes are enabled only while "Default" is unchecked; checking it checks
// all ten, unchecking it enables them with the marks they have. Store writes
// MODIFY_DEF and the ten flags from their boxes.
#pragma once

#include "job/download_options.h"
#include "ui/options_page.h"

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class PageModifyPage;
}

namespace lumetta::ui {

class PageModifyPage : public OptionsPage {
    Q_OBJECT
public:
    explicit PageModifyPage(DownloadOptions& options, QWidget* parent = nullptr);
    ~PageModifyPage() override;

    QString tabCaption() const override;

    const Ui::PageModifyPage& form() const { return *form_; }

protected:
    void read() override;
    void write() override;

private:
    struct ClearBox {
        QCheckBox* box;
        int32_t DownloadOptions::*field;
    };
    std::array<ClearBox, 10> clearBoxes() const;
    void defaultClicked(bool checked);

    std::unique_ptr<Ui::PageModifyPage> form_;
    DownloadOptions& options_;
};

} // namespace lumetta::ui

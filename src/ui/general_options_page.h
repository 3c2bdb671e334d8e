// The general options page: SystemOptions (worker threads, connection
// time-out and retries, output formats, download-history size, shut-down,
// the wizard). Tab "Gerenal"; page 2 of the new-download wizard.
//
// Controls and fields: "Max thread number:" THREAD_NUM, "Connection
// timeout:" CONNECT_WAIT_TIME, "Retry times:" CONNECT_TRY (the lists show
// the index tables and select the stored index; an index outside its table
// selects the field's default), "Convert to chm" / "Convert to text" /
// "Convert to EPUB" DOWN_MODE bits 0, 1 and 2 (higher bits are kept as they
// are), "Full-text search" FULL_TEXT_SEARCH, "Max download history:"
// RECORD_NUM (0 when the box holds no number), "Shut down the computer
// after download" MACHINE_SHUTDOWN, "New download with wizard (Recommend)"
// USE_WARZARD, "Query before close wizard" ASK_BEFORE_CLOSE.
//
// "Max thread number:" is disabled while a crawl session is current (its
// workers were made with the old count). "Query before close wizard" is
// enabled only while the wizard box is checked, and writes ASK_BEFORE_CLOSE
// the moment it is clicked; store does not write it. When no session is
// current and store changes THREAD_NUM, threadCountChanged gives the new
// worker count, so the progress grid can be resized.
#pragma once

#include "job/system_options.h"
#include "ui/options_page.h"

#include <memory>

namespace Ui {
class GeneralOptionsPage;
}

namespace lumetta::ui {

class GeneralOptionsPage : public OptionsPage {
    Q_OBJECT
public:
    GeneralOptionsPage(SystemOptions& options, bool sessionCurrent, QWidget* parent = nullptr);
    ~GeneralOptionsPage() override;

    QString tabCaption() const override;
    QString wizardTitle() const override;
    QString wizardSubTitle() const override;

    const Ui::GeneralOptionsPage& form() const { return *form_; }

signals:
    void threadCountChanged(int count);

protected:
    void read() override;
    void write() override;

private:
    void setTexts();
    void wizardClicked(bool checked);
    void askClicked(bool checked);

    std::unique_ptr<Ui::GeneralOptionsPage> form_;
    SystemOptions& options_;
    bool sessionCurrent_;
};

} // namespace lumetta::ui

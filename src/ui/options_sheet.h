// OptionsSheet: a modal sheet of options pages, one tab each, with OK and
// Cancel (no Apply). Three kinds, made by the factories below:
//   - general():  "General Options", the general page;
//   - download(): "Download Optins", the download, file-types, proxy and
//     page-modification pages; it opens on the tab that was current when a
//     download sheet (of either download kind) was last closed, 0 at first;
//   - advance():  "Advance Options", the proxy and page-modification pages
//     (the wizard's "Advance" button); it opens on its first tab.
// Both download kinds record their current tab when they close, by OK or
// Cancel; the record lives for the run of the program.
//
// A page is opened (reads its record) the first time its tab is shown.
// Switching away from a tab asks that page's canLeave(); a refusal keeps
// the tab. OK validates every opened page in tab order and, when one
// refuses, stays open on that page with nothing stored; otherwise every
// opened page stores, in tab order, and the sheet closes. Pages never
// opened store nothing. Cancel stores nothing (what a page wrote at once,
// such as "Query before close wizard", stays written).
//
// The records are held by reference and must outlive the sheet.
// User-interface thread only.
#pragma once

#include "job/download_options.h"
#include "job/system_options.h"

#include <QDialog>

#include <memory>
#include <vector>

class QTabWidget;

namespace lumetta::ui {

class GeneralOptionsPage;
class OptionsPage;

class OptionsSheet : public QDialog {
    Q_OBJECT
public:
    // `sessionCurrent`: a crawl session is current ("Max thread number:"
    // is then disabled). Connect generalPage()->threadCountChanged to
    // follow a changed worker count.
    static std::unique_ptr<OptionsSheet> general(SystemOptions& system, bool sessionCurrent,
                                                 QWidget* parent = nullptr);
    // `system` gives the work mode (collection mode forces DOWN_MODE 1).
    static std::unique_ptr<OptionsSheet>
    download(DownloadOptions& download, const SystemOptions& system, QWidget* parent = nullptr);
    static std::unique_ptr<OptionsSheet> advance(DownloadOptions& download,
                                                 QWidget* parent = nullptr);

    // The tab a download sheet was last closed on.
    static int lastDownloadTab();

    QTabWidget* tabs() const { return tabs_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    OptionsPage* page(int index) const;
    // The general page of a general sheet, else null.
    GeneralOptionsPage* generalPage() const;

    void accept() override;
    void done(int result) override;

private:
    OptionsSheet(const QString& title, std::vector<OptionsPage*> pages, bool recordsTab,
                 int firstTab, QWidget* parent);
    void tabChanged(int index);

    QTabWidget* tabs_;
    std::vector<OptionsPage*> pages_;
    bool recordsTab_;
    int shownTab_ = 0;
};

} // namespace lumetta::ui

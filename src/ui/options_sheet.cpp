/*
 * Builds tabbed option dialogs from OptionsPage objects and decides when each page is opened,
 * checked and stored. A page is opened when it first comes to the front, and shownTab_ holds the
 * tab the sheet regards as current while the tab widget is switched back and forth. OK checks the
 * opened pages one after another and stores them only when all have passed. Tab switches made by
 * the sheet itself run with the tab widget's signals blocked, so they do not re-enter
 * tabChanged().
 */
#include "ui/options_sheet.h"

#include "ui/download_options_page.h"
#include "ui/file_types_page.h"
#include "ui/general_options_page.h"
#include "ui/page_modify_page.h"
#include "ui/proxy_page.h"
#include "browser/string_table.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumetta::ui {

namespace {

// The tab a download sheet was last closed on, for the run of the program.
int lastDownloadTabIndex = 0;

} // namespace

std::unique_ptr<OptionsSheet> OptionsSheet::general(SystemOptions& system, bool sessionCurrent,
                                                    QWidget* parent) {
    auto* page = new GeneralOptionsPage(system, sessionCurrent);
    return std::unique_ptr<OptionsSheet>(
        new OptionsSheet(uiText(u"GENERAL_OPTIONS_TITLE"), {page}, false, 0, parent));
}

std::unique_ptr<OptionsSheet> OptionsSheet::download(DownloadOptions& download,
                                                     const SystemOptions& system, QWidget* parent) {
    std::vector<OptionsPage*> pages{new DownloadOptionsPage(download, system),
                                    new FileTypesPage(download, false), new ProxyPage(download),
                                    new PageModifyPage(download)};
    return std::unique_ptr<OptionsSheet>(new OptionsSheet(
        uiText(u"DOWNLOAD_OPTIONS_TITLE"), std::move(pages), true, lastDownloadTabIndex, parent));
}

std::unique_ptr<OptionsSheet> OptionsSheet::advance(DownloadOptions& download, QWidget* parent) {
    std::vector<OptionsPage*> pages{new ProxyPage(download), new PageModifyPage(download)};
    return std::unique_ptr<OptionsSheet>(
        new OptionsSheet(uiText(u"ADVANCE_OPTIONS_TITLE"), std::move(pages), true, 0, parent));
}

int OptionsSheet::lastDownloadTab() {
    return lastDownloadTabIndex;
}

// Needs at least one page, since the first shown page is opened here. addTab() hands the pages,
// created without a parent, to the tab widget.
OptionsSheet::OptionsSheet(const QString& title, std::vector<OptionsPage*> pages, bool recordsTab,
                           int firstTab, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)), pages_(std::move(pages)),
      recordsTab_(recordsTab) {
    setWindowTitle(title);
    for (OptionsPage* page : pages_) {
        tabs_->addTab(page, page->tabCaption());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsSheet::reject);

    // An index outside the sheet falls back to the first tab; with four pages, 3 is kept and 4
    // becomes 0.
    shownTab_ = firstTab >= 0 && firstTab < pageCount() ? firstTab : 0;
    {
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(shownTab_);
    }
    // tabChanged() is not connected yet, so the first page has to be opened explicitly.
    pages_[static_cast<std::size_t>(shownTab_)]->open();
    connect(tabs_, &QTabWidget::currentChanged, this, &OptionsSheet::tabChanged);
}

OptionsPage* OptionsSheet::page(int index) const {
    if (index < 0 || index >= pageCount()) {
        return nullptr;
    }
    return pages_[static_cast<std::size_t>(index)];
}

GeneralOptionsPage* OptionsSheet::generalPage() const {
    return pages_.empty() ? nullptr : qobject_cast<GeneralOptionsPage*>(pages_.front());
}

// Runs after the tab widget has already switched. Going from tab 0 to 2, it puts 0 back in front,
// asks page 0, and only then opens page 2 and shows it.
void OptionsSheet::tabChanged(int index) {
    if (index == shownTab_ || index < 0) {
        return;
    }
    const QSignalBlocker blocker(tabs_);
    // The old page stays in front while it decides (its message, if any,
    // shows over it).
    tabs_->setCurrentIndex(shownTab_);
    if (!page(shownTab_)->canLeave()) {
        return;
    }
    shownTab_ = index;
    page(index)->open();
    tabs_->setCurrentIndex(index);
}

void OptionsSheet::accept() {
    // Each opened page is checked while it is in front, so that its message
    // shows over it and the focus can go to the offending field.
    for (int i = 0; i < pageCount(); ++i) {
        if (!page(i)->isOpened()) {
            continue;
        }
        {
            const QSignalBlocker blocker(tabs_);
            tabs_->setCurrentIndex(i);
        }
        if (!page(i)->validate()) {
            // The refusing page is already in front, so it becomes the current tab and later
            // switches start from it.
            shownTab_ = i;
            return;
        }
    }
    {
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(shownTab_);
    }
    // Storing waits until the loop above has passed, so a refusal on a later tab does not leave
    // earlier pages already written.
    for (OptionsPage* each : pages_) {
        each->store();
    }
    QDialog::accept();
}

// QDialog ends both accept() and reject() here, so the tab is remembered after Cancel as well as
// after OK.
void OptionsSheet::done(int result) {
    if (recordsTab_) {
        lastDownloadTabIndex = tabs_->currentIndex();
    }
    QDialog::done(result);
}

} // namespace lumetta::ui

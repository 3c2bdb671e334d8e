// The end of a crawl session: what it leaves behind and shows.
#include "engine/web_session.h"

#include "html/folder_paths.h"
#include "job/download_history.h"
#include "job/job_identity.h"
#include "job/options_store.h"

#include <algorithm>
#include <filesystem>

namespace lumetta {
namespace {

// The first "*.chm" of `folder` in name order, or empty.
std::string firstBookIn(const std::string& folder) {
    std::vector<std::string> books;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".chm" && entry.is_regular_file(error)) {
            books.push_back(entry.path().string());
        }
    }
    std::sort(books.begin(), books.end());
    return books.empty() ? std::string() : books.front();
}

} // namespace

void TWebSession::waitForPageTexts() {
    if (pageTextDrain_) {
        pageTextDrain_();
    }
}

void TWebSession::finish(int32_t flag) {
    // The text folder is complete before anything reads or shows it.
    waitForPageTexts();
    // Books and the mirror never carry a link to a file that is not there.
    repairLinks();
    saveJobFile();
    createShortcut();
    const SystemOptions& system =
        systemOptions != nullptr ? *systemOptions : currentSystemOptions();
    const JobIdentity job = jobIdentityFromJobPath(jobPath);
    // The text folder is shown as a result even when no page gave a text
    // file (no page had a body, every title was taken): it must exist.
    if (wantsTextOutput(system) && !job.textFolder.empty()) {
        EnsureFolder(job.textFolder);
    }
    if (host_ != nullptr) {
        if (wantsChmOutput(system)) {
            host_->sessionConvert(jobPath);
            std::string book = firstBookIn(job.sourceFolder);
            if (!book.empty()) {
                host_->shellOpen(book);
            }
            host_->beep();
        }
        if (wantsEpubOutput(system)) {
            host_->sessionConvertEpub(jobPath);
            const std::string epub = job.sourceFolder + "/" + job.projectName + ".epub";
            if (!wantsChmOutput(system) && std::filesystem::is_regular_file(epub)) {
                host_->shellOpen(epub);
            }
        }
        if (wantsTextOutput(system)) {
            host_->shellOpen(job.textFolder);
        }
        if (!wantsChmOutput(system) && !wantsTextOutput(system) && !wantsEpubOutput(system)) {
            host_->shellOpen(job.sourceFolder);
        }
        host_->removeFromTree(*this);
    }
    recordHistory();
    if (finishHandler_) {
        finishHandler_(*this, flag);
    }
    if (flag != 0 && system.MACHINE_SHUTDOWN == 1 && host_ != nullptr &&
        host_->countdown(SHUTDOWN_COUNTDOWN_SECONDS)) {
        host_->requestPowerOff();
    }
}

void TWebSession::recordHistory() {
    if (historyRecorded == 1) {
        return;
    }
    HistoryRecord record{rootUrl.text.empty() ? std::string(NO_ROOT_URL) : rootUrl.text, jobPath,
                         jobFileName};
    DownloadHistory::instance().addHistoryRecord(record);
    historyRecorded = 1;
}

} // namespace lumetta

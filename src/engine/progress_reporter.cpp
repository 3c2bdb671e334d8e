#include "engine/progress_reporter.h"

namespace lumetta {

void ProgressReporter::send() {
    grid_->taskProgress(report_);
    sentLast_.store(true, std::memory_order_release);
}

void ProgressReporter::reserveSlot() {
    if (!active()) {
        return;
    }
    if (held_) {
        // Still holding the row of the last URL (not reset): keep it.
        held_ = grid_->holdsSlot(slot_, task_);
    }
    if (!held_) {
        slot_ = grid_->reserveSlot(task_);
        held_ = slot_ != nullptr;
    }
    report_ = RowReport{fileName_, urlText_, 0, reportSlot()};
    if (held_) {
        send();
    }
}

void ProgressReporter::reportStatus(std::string_view fileName, std::string_view urlText,
                                    int32_t percent) {
    if (!active()) {
        return;
    }
    report_ = RowReport{std::string(fileName), std::string(urlText), percent, reportSlot()};
    send();
    fileName_ = fileName;
    urlText_ = urlText;
}

void ProgressReporter::reportPercent(int32_t percent) {
    if (!active()) {
        return;
    }
    // The row shows this already: a report per chunk of a transfer or per
    // link of a page would otherwise cost a call into the window each.
    if (sentLast_.load(std::memory_order_acquire) && report_.percent == percent &&
        report_.slot == reportSlot() && report_.fileName == fileName_ && report_.url == urlText_) {
        return;
    }
    report_ = RowReport{fileName_, urlText_, percent, reportSlot()};
    send();
}

void ProgressReporter::reportRestart() {
    if (!active()) {
        return;
    }
    report_ = RowReport{fileName_, urlText_, 0, reportSlot()};
    send();
}

void ProgressReporter::resetReporter() {
    if (grid_ == nullptr) {
        return;
    }
    const bool holds = held_ && grid_->holdsSlot(slot_, task_);
    held_ = false;
    if (isEnabled()) {
        fileName_.clear();
        urlText_.clear();
        report_ = RowReport{"", "", 0, holds ? slot_ : nullptr};
        if (holds) {
            send();
        }
    }
    if (holds) {
        grid_->releaseSlot(slot_, task_);
    }
}

} // namespace lumetta

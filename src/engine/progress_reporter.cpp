#include "engine/progress_reporter.h"

namespace lumetta {

void ProgressReporter::send() {
    grid_->taskProgress(report_);
}

void ProgressReporter::reserveSlot() {
    if (!active()) {
        return;
    }
    slot_ = grid_->reserveSlot(task_);
    report_ = RowReport{fileName_, urlText_, 0, slot_};
    if (slot_ != nullptr) {
        send();
    }
}

void ProgressReporter::reportStatus(std::string_view fileName, std::string_view urlText,
                                    int32_t percent) {
    if (!active()) {
        return;
    }
    report_ = RowReport{std::string(fileName), std::string(urlText), percent, slot_};
    send();
    fileName_ = fileName;
    urlText_ = urlText;
}

void ProgressReporter::reportPercent(int32_t percent) {
    if (!active()) {
        return;
    }
    report_ = RowReport{fileName_, urlText_, percent, slot_};
    send();
}

void ProgressReporter::resetReporter() {
    if (!active()) {
        return;
    }
    fileName_.clear();
    urlText_.clear();
    report_ = RowReport{"", "", 0, slot_};
    if (slot_ != nullptr) {
        send();
        grid_->freeSlot(slot_);
    }
}

} // namespace lumetta

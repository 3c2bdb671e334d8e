// A worker's link to one row of the progress grid.
//
// The reporter reserves a row when its worker starts a URL, reports the file
// name, the URL and the percentage, and frees the row when the URL is done.
// Nothing is sent while the reporter is disabled (only the current session's
// workers report) or when there is no grid.
//
// A reporter writes only to a row it holds. It keeps the pointer of the last
// slot it held (until the next reserveSlot), but once it has freed that slot
// another worker may reserve it: a worker whose next URL fails before it
// reserves a row, and is then given up, must not blank or free the row of
// that other worker. So reports carry the slot only while it is held, and
// resetReporter blanks and frees a slot only when the grid still records
// this reporter's task as its owner.
//
// Threads: reserveSlot and resetReporter run on the session thread while the
// worker is parked; reportStatus and reportPercent run on the worker's
// thread during a transfer and while it rewrites its page, and on the
// session thread while the worker is parked; never two at once.
// enable/disable may come from any thread.
#pragma once

#include "engine/progress_grid.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

class ProgressReporter {
public:
    // The grid that reports go to; null when there is none.
    void setGrid(ProgressGrid* grid) { grid_ = grid; }
    // The worker on whose behalf the reporter reserves slots.
    void setTask(const void* task) { task_ = task; }

    void enable() {
        sentLast_.store(false, std::memory_order_release);
        enabled_.store(true, std::memory_order_release);
    }
    void disable() {
        sentLast_.store(false, std::memory_order_release);
        enabled_.store(false, std::memory_order_release);
    }
    bool isEnabled() const { return enabled_.load(std::memory_order_acquire); }

    void reserveSlot();
    void reportStatus(std::string_view fileName, std::string_view urlText, int32_t percent);
    // Sends nothing when the row already shows `percent` for the same file.
    void reportPercent(int32_t percent);
    // 0 %, sent in any case: another attempt at the same file begins.
    void reportRestart();
    // When the reporter holds its slot: blanks the row (while enabled), sends
    // that, and frees the slot; a slot held is freed even while disabled, so
    // rows never stay taken. The slot pointer is kept until the next
    // reserveSlot.
    void resetReporter();

    ProgressSlot* slot() const { return slot_; }
    // Whether the reporter holds its slot now.
    bool holdsSlot() const { return held_; }
    // The file name last reported.
    const std::string& fileName() const { return fileName_; }

private:
    void send();
    bool active() const { return isEnabled() && grid_ != nullptr; }
    // The slot that reports may name: the one held, else none.
    ProgressSlot* reportSlot() const { return held_ ? slot_ : nullptr; }

    ProgressGrid* grid_ = nullptr;
    ProgressSlot* slot_ = nullptr;
    bool held_ = false;
    std::string fileName_ = " ";
    std::string urlText_ = " ";
    RowReport report_;
    const void* task_ = nullptr;
    std::atomic<bool> enabled_{false};
    // Whether the grid has been sent `report_`; cleared when the reporter is
    // switched on or off, since the grid's rows may have been redrawn for
    // another session meanwhile.
    std::atomic<bool> sentLast_{false};
};

} // namespace lumetta

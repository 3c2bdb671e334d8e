// A session host for tests: records messages, tree removals, audits and row
// reports instead of showing anything.
#pragma once

#include "engine/progress_grid.h"
#include "engine/session_host.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumetta::testing {

// Stands in for the user-facing side of a session, so a test can steer it through hooks and read
// back what it reported. Calls append to vectors under a mutex, and the readers return copies
// taken under that same mutex, so a test may poll while another thread reports. Hooks run with no
// lock held and are themselves unguarded, so set them before the session starts.
class RecordingGrid : public ProgressGrid {
public:
    void taskProgress(const RowReport& report) override {
        {
            std::lock_guard guard(lock_);
            reports_.push_back(report);
        }
        // Runs after the guard's scope ends, because a hook that calls reports() would otherwise
        // lock the non-recursive mutex twice.
        if (onReport) {
            onReport(report);
        }
    }
    // Called on the reporting thread after each report is recorded; set it
    // before the session starts.
    std::function<void(const RowReport&)> onReport;
    std::vector<RowReport> reports() const {
        std::lock_guard guard(lock_);
        return reports_;
    }

private:
    mutable std::mutex lock_;
    std::vector<RowReport> reports_;
};

class FakeSessionHost : public SessionHost {
public:
    ProgressGrid* progressGrid() override { return &grid; }
    // Messages skip the event log, so events() cannot tell when one came relative to other calls.
    void showMessage(std::string_view text, MessageIcon) override {
        std::lock_guard guard(lock_);
        messages_.emplace_back(text);
    }
    void auditPages(std::vector<std::string>& links) override {
        if (onAudit) {
            onAudit(links);
        }
    }
    // Logged after the hook returns, so a test that sees the "convert" event knows onConvert has
    // finished.
    void sessionConvert(std::string_view jobPath) override {
        if (onConvert) {
            onConvert(jobPath);
        }
        log("convert " + std::string(jobPath));
    }
    void removeFromTree(TWebSession&) override {
        {
            // This scope must close before log(), which takes the same mutex.
            std::lock_guard guard(lock_);
            ++removals_;
        }
        log("remove");
    }
    void shellOpen(std::string_view path) override { log("open " + std::string(path)); }
    // Returns at once without waiting; countdown(30) just logs "countdown 30".
    bool countdown(int32_t seconds) override {
        log("countdown " + std::to_string(seconds));
        return countdownAnswer;
    }
    void beep() override { log("beep"); }
    bool requestPowerOff() override {
        log("power off");
        return true;
    }

    // Every call that shows something, in order.
    std::vector<std::string> events() const {
        std::lock_guard guard(lock_);
        return events_;
    }

    std::vector<std::string> messages() const {
        std::lock_guard guard(lock_);
        return messages_;
    }
    int removals() const {
        std::lock_guard guard(lock_);
        return removals_;
    }

    RecordingGrid grid;
    std::function<void(std::vector<std::string>&)> onAudit;
    std::function<void(std::string_view jobPath)> onConvert;
    bool countdownAnswer = false;

private:
    void log(std::string event) {
        std::lock_guard guard(lock_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex lock_;
    std::vector<std::string> messages_;
    std::vector<std::string> events_;
    int removals_ = 0;
};

} // namespace lumetta::testing

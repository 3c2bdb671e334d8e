#include "fake_session_host.h"

#include "engine/progress_reporter.h"

#include <gtest/gtest.h>

namespace lumetta {
namespace {

using testing::RecordingGrid;

class ProgressReporterTest : public ::testing::Test {
protected:
    ProgressReporterTest() {
        grid.setRows(1);
        for (int i = 0; i < 2; ++i) {
            reporters[i].setGrid(&grid);
            reporters[i].setTask(&tasks[i]);
            reporters[i].enable();
        }
    }
    // Reports sent since `from` that name `slot`.
    std::size_t reportsTo(const ProgressSlot* slot, std::size_t from) const {
        const std::vector<RowReport> all = grid.reports();
        std::size_t count = 0;
        for (std::size_t i = from; i < all.size(); ++i) {
            count += all[i].slot == slot ? 1 : 0;
        }
        return count;
    }

    RecordingGrid grid;
    int tasks[2] = {0, 0};
    ProgressReporter reporters[2];
};

// A reporter whose row has been freed and taken by another worker never
// writes to that row again: not when its next URL fails before it reserves
// a row and is given up (reset), nor in a report.
TEST_F(ProgressReporterTest, RowFreedAndTakenByAnotherWorkerIsLeftAlone) {
    ProgressReporter& first = reporters[0];
    ProgressReporter& second = reporters[1];
    first.reserveSlot();
    ASSERT_TRUE(first.holdsSlot());
    ProgressSlot* row = first.slot();
    first.resetReporter();
    EXPECT_FALSE(first.holdsSlot());
    EXPECT_EQ(first.slot(), row); // kept until the next reserveSlot

    second.reserveSlot();
    ASSERT_EQ(second.slot(), row);
    const std::size_t before = grid.reports().size();
    first.resetReporter();
    first.reportStatus("late.html", "http://h/late.html", 10);
    first.reportPercent(50);
    EXPECT_EQ(grid.ownerOfRow(0), &tasks[1]);
    EXPECT_EQ(reportsTo(row, before), 0u);

    // The holder's own reset blanks and frees the row.
    second.resetReporter();
    EXPECT_EQ(grid.ownerOfRow(0), nullptr);
    EXPECT_EQ(reportsTo(row, before), 1u);
    EXPECT_EQ(grid.reports().back().url, "");
}

// A row cleared by the grid (a session replaced) and reserved by another
// worker is not freed by the reporter that held it before.
TEST_F(ProgressReporterTest, RowClearedByTheGridIsNotFreedByItsFormerHolder) {
    reporters[0].reserveSlot();
    grid.clearRows();
    reporters[1].reserveSlot();
    reporters[0].resetReporter();
    EXPECT_EQ(grid.ownerOfRow(0), &tasks[1]);
    EXPECT_TRUE(reporters[1].holdsSlot());
}

// A reporter switched off while it holds a row still frees it, silently, so
// the row can serve the current session's workers.
TEST_F(ProgressReporterTest, DisabledReporterFreesItsRowWithoutReporting) {
    reporters[0].reserveSlot();
    reporters[0].disable();
    const std::size_t before = grid.reports().size();
    reporters[0].resetReporter();
    EXPECT_EQ(grid.ownerOfRow(0), nullptr);
    EXPECT_EQ(grid.reports().size(), before);
}

// A percentage the row shows already is not sent again (a transfer reports
// once per chunk); a new one is, and after the reporter was switched off and
// on (the rows may have been redrawn meanwhile) the same one is sent again.
TEST_F(ProgressReporterTest, UnchangedPercentIsSentOnce) {
    ProgressReporter& reporter = reporters[0];
    reporter.reserveSlot();
    reporter.reportStatus("a.html", "http://h/a.html", 0);
    const std::size_t before = grid.reports().size();
    for (int32_t percent : {5, 5, 5, 7, 7}) {
        reporter.reportPercent(percent);
    }
    EXPECT_EQ(grid.reports().size(), before + 2);
    EXPECT_EQ(grid.reports().back().percent, 7);
    reporter.disable();
    reporter.enable();
    reporter.reportPercent(7);
    EXPECT_EQ(grid.reports().size(), before + 3);
    // A new file on the same row starts its percentages afresh.
    reporter.reportStatus("b.html", "http://h/b.html", 0);
    reporter.reportPercent(7);
    EXPECT_EQ(grid.reports().size(), before + 5);
    EXPECT_EQ(grid.reports().back().fileName, "b.html");
    EXPECT_EQ(grid.reports().back().percent, 7);
}

} // namespace
} // namespace lumetta

// The progress grid's rows: one per worker of the current session, with the
// file name, the percentage and the URL the worker is fetching.
//
// The model is also the engine's ProgressGrid: the workers' progress
// reporters reserve its slots and send their row reports to taskProgress.
// A report comes from a worker or session thread and is drawn on the
// user-interface thread through the SentCallGate, while the sender waits.
// It is drawn only when there is a current session (the predicate set with
// setSessionCheck, evaluated on the user-interface thread), and only when
// no drain came between the moment it was sent and the moment it runs.
//
// The cells shown live on the user-interface thread. setRows and clearRows
// may be called from any thread (a session clears the grid from its own
// thread when its job ends): the rows shown follow on the user-interface
// thread, at once when called there, else as soon as it gets to it.
//
// A report that only moves a row's percentage (same file and URL as the
// last report drawn on that row, neither 0 nor 100) within
// PERCENT_DRAW_INTERVAL of that report is not drawn and not waited for:
// workers report once per chunk they receive and once per link they
// rewrite, far faster than anyone reads a progress bar, and each drawn
// report holds its worker until the window has drawn it.
//
// Threads: taskProgress from any thread; everything else of the Qt model,
// setSessionCheck, updateRow and drain on the user-interface thread only.
#pragma once

#include "engine/progress_grid.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumetta::ui {

class SentCallGate;

inline constexpr std::chrono::milliseconds PERCENT_DRAW_INTERVAL{50};

class ProgressGridModel : public QAbstractTableModel, public ProgressGrid {
    Q_OBJECT
public:
    enum Column { FileNameColumn = 0, ProgressColumn = 1, UrlColumn = 2, ColumnCount = 3 };
    // The percentage of a row as a number (column ProgressColumn).
    static constexpr int PercentRole = Qt::UserRole + 1;

    // The gate must outlive the model's last report.
    explicit ProgressGridModel(SentCallGate& gate, QObject* parent = nullptr);

    // Whether there is a current session; with none, row reports change
    // nothing. Until one is set there is none.
    void setSessionCheck(std::function<bool()> hasCurrentSession);

    // The grid's own row count and the Qt model's row count (the rows shown).
    using ProgressGrid::rowCount;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void taskProgress(const RowReport& report) override;

    // Writes the three cells of `slot`'s row; ignored for a slot that is not
    // one of this grid's own, or whose row is not shown.
    void updateRow(const ProgressSlot* slot, const QString& fileName, const QString& url,
                   int32_t percent);

    // Row reports sent before now are not drawn when they arrive later.
    void drain();
    // The percent interval (tests set 0 to see every report drawn).
    void setPercentInterval(std::chrono::milliseconds interval) { percentInterval_ = interval; }

protected:
    void rowsChanged() override;

private:
    struct Cells {
        QString fileName;
        QString url;
        int32_t percent = 0;
    };

    // Rebuilds the rows shown from the grid's row count, every row blank.
    void resetRows();
    void applyReport(const RowReport& report, uint64_t ticket);

    SentCallGate& gate_;
    std::function<bool()> hasCurrentSession_;
    QList<Cells> cells_;
    // Counts the drains; a report remembers the count when it is sent.
    std::atomic<uint64_t> drainTicket_{0};
    // What was last sent to be drawn on each row, for the percent interval.
    struct LastSent {
        std::string fileName;
        std::string url;
        std::chrono::steady_clock::time_point at;
    };
    // Whether `report` only moves a percentage too soon after the last one
    // sent for its row; records it when not.
    bool tooSoon(const RowReport& report);
    std::mutex lastSentLock_;
    std::vector<LastSent> lastSent_; // by row
    std::chrono::milliseconds percentInterval_ = PERCENT_DRAW_INTERVAL;
};

} // namespace lumetta::ui

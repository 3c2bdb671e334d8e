// The progress grid on screen: the rows of a ProgressGridModel, 20 pixels
// each, under one heading row, with the percentage drawn as a progress bar.
//
// Its columns share the width the grid is fitted into (see
// gridColumnWidth) whenever the grid is resized. A right click on a data row
// makes that row current and opens the row menu (menu 179): pause, resume or
// stop the worker that holds the row, each enabled by the worker's state.
// Choosing one emits rowCommand; the main frame carries it out. The heading
// row and the empty area below the rows open nothing.
//
// Rows change many times a second during a crawl (every worker reports each
// file's start, progress and end, and waits until its report is in the
// grid). The view draws them at most once per GRID_REDRAW_INTERVAL: the
// first change after a quiet spell is drawn at once, later ones together
// at the end of the interval. Every change reaches the model (and what it
// answers) at once; only the drawing is gathered, since drawing the window
// is far slower than a report and the worker would wait for it.
#pragma once

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <chrono>

namespace lumetta::ui {

class ProgressGridModel;

// The grid's row menu and its commands.
inline constexpr int GRID_ROW_MENU = 179;
inline constexpr int GRID_PAUSE_DOWNLOAD = 32784;
inline constexpr int GRID_RESUME_DOWNLOAD = 32783;
inline constexpr int GRID_STOP_DOWNLOAD = 32781;

inline constexpr int GRID_ROW_HEIGHT = 20;

inline constexpr std::chrono::milliseconds GRID_REDRAW_INTERVAL{100};

// The width of column `column` (0..2) of a grid fitted into a rectangle
// `fittedWidth` pixels wide: a third of it, less 3, plus the column's index.
int gridColumnWidth(int fittedWidth, int column);

class ProgressGridView : public QTableView {
    Q_OBJECT
public:
    // The view shows `grid`, which must outlive it.
    explicit ProgressGridView(ProgressGridModel& grid, QWidget* parent = nullptr);

    // Whether the row menu's command `commandId` applies to row `row` now:
    // the row's slot has an owner (a worker) in the state the command needs.
    bool rowCommandEnabled(int commandId, int row) const;

    // Gives the columns their widths for a grid fitted into `fittedWidth`.
    void fitColumns(int fittedWidth);

    // The least time between two drawings of changed rows (tests change
    // it); changes waiting to be drawn are drawn by the new interval.
    void setRedrawInterval(std::chrono::milliseconds interval);

signals:
    // A row menu command was chosen while it applied to the row.
    void rowCommand(int commandId, int row);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showRowMenu(int row, const QPoint& globalPos);

    void redraw();
    // Draws the changes now or, within the interval, when it ends.
    void scheduleRedraw();

    ProgressGridModel& grid_;
    std::chrono::milliseconds redrawInterval_ = GRID_REDRAW_INTERVAL;
    QTimer redrawLater_;  // the gathered changes of the current interval
    QElapsedTimer drawn_; // since the last drawing of changed rows
};

} // namespace lumetta::ui

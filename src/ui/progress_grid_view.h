// The progress grid on screen: the rows of a ProgressGridModel, 20 pixels
// each, under one heading row, with the percentage drawn as a progress bar.
//
// Its columns share the width the grid is fitted into (see
// gridColumnWidth) whenever the grid is resized. A right click on a data row
// makes that row current and opens the row menu (menu 179): pause, resume or
// stop the worker that holds the row, each enabled by the worker's state.
// Choosing one emits rowCommand; the main frame carries it out. The heading
// row and the empty area below the rows open nothing.
#pragma once

#include <QTableView>

namespace lumetta::ui {

class ProgressGridModel;

// The grid's row menu and its commands.
inline constexpr int GRID_ROW_MENU = 179;
inline constexpr int GRID_PAUSE_DOWNLOAD = 32784;
inline constexpr int GRID_RESUME_DOWNLOAD = 32783;
inline constexpr int GRID_STOP_DOWNLOAD = 32781;

inline constexpr int GRID_ROW_HEIGHT = 20;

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

signals:
    // A row menu command was chosen while it applied to the row.
    void rowCommand(int commandId, int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showRowMenu(int row, const QPoint& globalPos);

    ProgressGridModel& grid_;
};

} // namespace lumetta::ui

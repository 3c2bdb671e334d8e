#include "ui/progress_grid_view.h"

#include "browser/string_table.h"
#include "engine/run_state.h"
#include "engine/web_task.h"
#include "ui/progress_bar_delegate.h"
#include "ui/progress_grid_model.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>

namespace lumetta::ui {

namespace {

// The state a worker must be in for a row command to apply.
int32_t requiredState(int commandId) {
    switch (commandId) {
    case GRID_PAUSE_DOWNLOAD:
    case GRID_STOP_DOWNLOAD:
        return STATE_RUNNING;
    case GRID_RESUME_DOWNLOAD:
        return STATE_PAUSED;
    default:
        return -1;
    }
}

} // namespace

int gridColumnWidth(int fittedWidth, int column) {
    return fittedWidth / 3 + column - 3;
}

ProgressGridView::ProgressGridView(ProgressGridModel& grid, QWidget* parent)
    : QTableView(parent), grid_(grid) {
    setModel(&grid);
    setItemDelegateForColumn(ProgressGridModel::ProgressColumn, new ProgressBarDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(GRID_ROW_HEIGHT);
    verticalHeader()->setDefaultSectionSize(GRID_ROW_HEIGHT);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The columns share the grid's whole width, frame and vertical scroll
    // bar included, so they always reach a little past the visible area: a
    // horizontal scroll bar would only scroll those few pixels of the URL
    // column, which is elided anyway.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    redrawLater_.setSingleShot(true);
    connect(&redrawLater_, &QTimer::timeout, this, [this] { redraw(); });
}

void ProgressGridView::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&) {
    if (!redrawLater_.isActive()) {
        scheduleRedraw();
    }
}

void ProgressGridView::setRedrawInterval(std::chrono::milliseconds interval) {
    redrawInterval_ = interval;
    if (redrawLater_.isActive()) {
        redrawLater_.stop();
        scheduleRedraw();
    }
}

void ProgressGridView::scheduleRedraw() {
    const auto interval = static_cast<qint64>(redrawInterval_.count());
    if (!drawn_.isValid() || drawn_.elapsed() >= interval) {
        redraw();
        return;
    }
    redrawLater_.start(static_cast<int>(interval - drawn_.elapsed()));
}

void ProgressGridView::redraw() {
    drawn_.start();
    viewport()->update();
}

bool ProgressGridView::rowCommandEnabled(int commandId, int row) const {
    const int32_t wanted = requiredState(commandId);
    if (wanted < 0) {
        return false;
    }
    // The grid records the worker (a TWebTask) that holds the row's slot.
    const auto* owner = static_cast<const TWebTask*>(grid_.ownerOfRow(row));
    return owner != nullptr && owner->getState() == wanted;
}

void ProgressGridView::fitColumns(int fittedWidth) {
    for (int column = 0; column < ProgressGridModel::ColumnCount; ++column) {
        setColumnWidth(column, std::max(gridColumnWidth(fittedWidth, column), 0));
    }
}

void ProgressGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The viewport's resizes arrive here too, with the viewport's size: the
    // columns follow the grid's own width, the rectangle it was fitted into.
    fitColumns(width());
}

void ProgressGridView::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        globalPos = viewport()->mapToGlobal(visualRect(index).center());
    } else {
        index = indexAt(event->pos());
    }
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    event->accept();
    showRowMenu(index.row(), globalPos);
}

void ProgressGridView::showRowMenu(int row, const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu%1").arg(GRID_ROW_MENU));
    for (const int id : {GRID_PAUSE_DOWNLOAD, GRID_RESUME_DOWNLOAD, GRID_STOP_DOWNLOAD}) {
        QAction* action = menu.addAction(uiText(QStringLiteral("CAPTION_%1").arg(id)));
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setEnabled(rowCommandEnabled(id, row));
        connect(action, &QAction::triggered, this, [this, id, row] {
            // The worker may have changed state since the menu opened.
            if (rowCommandEnabled(id, row)) {
                emit rowCommand(id, row);
            }
        });
    }
    menu.exec(globalPos);
}

} // namespace lumetta::ui

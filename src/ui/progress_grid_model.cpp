/*
 * Carries workers' progress reports to the table shown by the view. taskProgress() runs on the
 * sender's thread, drops reports that come too soon and passes the others through the gate to
 * applyReport(), which checks the drain ticket and the session before updateRow() changes a cell
 * row. The cells need no lock because only the user-interface thread touches them; the last-sent
 * records are shared by the senders and have their own mutex.
 */
#include "ui/progress_grid_model.h"

#include "browser/string_table.h"
#include "ui/sent_call_gate.h"

#include <QColor>
#include <QThread>

namespace lumetta::ui {

namespace {

const QColor ROW_BACKGROUND(240, 240, 240);
const QColor ROW_TEXT(0, 0, 128);

} // namespace

ProgressGridModel::ProgressGridModel(SentCallGate& gate, QObject* parent)
    : QAbstractTableModel(parent), gate_(gate) {}

void ProgressGridModel::setSessionCheck(std::function<bool()> hasCurrentSession) {
    hasCurrentSession_ = std::move(hasCurrentSession);
}

int ProgressGridModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int ProgressGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProgressGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cells_.size()) {
        return {};
    }
    const Cells& row = cells_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == FileNameColumn) {
            return row.fileName;
        }
        if (index.column() == UrlColumn) {
            return row.url;
        }
        return QString::number(row.percent);
    // Answered for every column, since the percentage belongs to the whole row.
    case PercentRole:
        return row.percent;
    case Qt::BackgroundRole:
        return ROW_BACKGROUND;
    case Qt::ForegroundRole:
        return ROW_TEXT;
    default:
        return {};
    }
}

QVariant ProgressGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case FileNameColumn:
        return uiText(u"GRID_FILENAME");
    case ProgressColumn:
        return uiText(u"GRID_PROGRESS");
    case UrlColumn:
        return uiText(u"GRID_URL");
    default:
        return {};
    }
}

bool ProgressGridModel::tooSoon(const RowReport& report) {
    // A report without a usable row cannot be compared with an earlier one, so it is passed on and
    // left to updateRow() to judge.
    if (report.slot == nullptr || report.slot->row < 0) {
        return false;
    }
    const auto row = static_cast<std::size_t>(report.slot->row);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(lastSentLock_);
    if (lastSent_.size() <= row) {
        lastSent_.resize(row + 1);
    }
    LastSent& last = lastSent_[row];
    // 0 and 100 always pass, so a row's start and finish are not held back.
    if (report.percent > 0 && report.percent < 100 && last.fileName == report.fileName &&
        last.url == report.url && now - last.at < percentInterval_) {
        return true;
    }
    // Only reports that pass move the time forward, so a steady stream still gets through. With an
    // interval of 50 ms, reports at 0, 20, 40 and 60 ms lead to sends at 0 and 60.
    last = LastSent{report.fileName, report.url, now};
    return false;
}

void ProgressGridModel::taskProgress(const RowReport& report) {
    if (tooSoon(report)) {
        return;
    }
    // The sender waits until the call has run or been dropped, so the
    // report may be read by reference.
    const uint64_t ticket = drainTicket_.load(std::memory_order_acquire);
    // The ticket was read before the wait. If drain() runs before the call does, the count has
    // moved on and applyReport() drops the report. The mutex in tooSoon() is already released
    // here, so a waiting sender does not block the others.
    gate_.call([this, &report, ticket] { applyReport(report, ticket); });
}

void ProgressGridModel::applyReport(const RowReport& report, uint64_t ticket) {
    if (ticket != drainTicket_.load(std::memory_order_acquire)) {
        return;
    }
    // The first test also guards the call, since calling an empty std::function throws.
    if (!hasCurrentSession_ || !hasCurrentSession_()) {
        return;
    }
    updateRow(report.slot, QString::fromStdString(report.fileName),
              QString::fromStdString(report.url), report.percent);
}

void ProgressGridModel::updateRow(const ProgressSlot* slot, const QString& fileName,
                                  const QString& url, int32_t percent) {
    if (slot == nullptr || !ownsSlot(slot)) {
        return;
    }
    // A slot's row never changes once the slot exists.
    const int row = slot->row;
    // The rows shown can lag behind the grid's own count when it changes on another thread, so a
    // valid slot may have no row here yet.
    if (row < 0 || row >= cells_.size()) {
        return;
    }
    cells_[row] = Cells{fileName, url, percent};
    emit dataChanged(index(row, FileNameColumn), index(row, UrlColumn));
}

void ProgressGridModel::drain() {
    drainTicket_.fetch_add(1, std::memory_order_acq_rel);
}

void ProgressGridModel::rowsChanged() {
    if (QThread::currentThread() == thread()) {
        resetRows();
        return;
    }
    // Posted, not waited for: a session clears the grid from its own thread
    // while the user-interface thread may be waiting for that thread.
    QMetaObject::invokeMethod(
        this, [this] { resetRows(); }, Qt::QueuedConnection);
}

// The count is read when the reset runs, not when it was posted, so after several quick changes
// the last reset shows the latest count.
void ProgressGridModel::resetRows() {
    beginResetModel();
    cells_ = QList<Cells>(ProgressGrid::rowCount());
    endResetModel();
}

} // namespace lumetta::ui

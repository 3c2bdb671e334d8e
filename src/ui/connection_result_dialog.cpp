/*
 * Turns the figures of a finished connection test into label and value texts and shows them in a
 * read-only table. The static rows() does the formatting without needing a dialog, and the
 * constructor fills the table from it once. Column widths are refitted on every show and resize,
 * because they depend on the table's actual width.
 */
#include "ui/connection_result_dialog.h"

#include "html/url_split.h"
#include "browser/string_table.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumetta::ui {

QList<QPair<QString, QString>> ConnectionResultDialog::rows(const ConnectResult& result) {
    // The service type is held unsigned, hence the casts. HTTP and HTTPS share one server label;
    // any other type is shown as unknown.
    const bool http = result.serviceType == static_cast<uint32_t>(SERVICE_HTTP) ||
                      result.serviceType == static_cast<uint32_t>(SERVICE_HTTPS);
    return {
        {uiText(u"TEST_SERVER_NAME"), QString::fromStdString(result.server)},
        {uiText(u"TEST_SERVER_TYPE"),
         http ? uiText(u"TEST_HTTP_SERVER") : uiText(u"TEST_UNKNOWN_SERVER")},
        {uiText(u"TEST_SERVER_PORT"), QString::number(result.port)},
        {uiText(u"TEST_RESPONSE_TIME"), uiText(u"TEST_MS").arg(result.responseTime)},
        {uiText(u"TEST_DOWNLOAD_SIZE"), uiText(u"TEST_BYTES").arg(result.downloadSize)},
        {uiText(u"TEST_USED_TIME"), uiText(u"TEST_MS").arg(result.usedTime)},
        {uiText(u"TEST_BIT_RATE"), uiText(u"TEST_BITS_PER_SECOND").arg(result.bitRate)},
    };
}

ConnectionResultDialog::ConnectionResultDialog(const ConnectResult& result, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(this)) {
    setWindowTitle(uiText(u"TEST_SUCCESS_TITLE"));
    table_->setObjectName(QStringLiteral("control1098"));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({uiText(u"TEST_PROPERTY"), uiText(u"TEST_CONTENT")});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    const auto lines = rows(result);
    // The row count must be set before the items, since QTableWidget does not keep an item placed
    // outside its rows. The table owns the items afterwards.
    table_->setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        table_->setItem(row, 0, new QTableWidgetItem(lines[row].first));
        table_->setItem(row, 1, new QTableWidgetItem(lines[row].second));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(uiText(u"OK_BUTTON"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(400, 280);
}

// The layout has settled the table's size by the time the dialog is shown, which it has not in the
// constructor.
void ConnectionResultDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitColumns();
}

void ConnectionResultDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitColumns();
}

void ConnectionResultDialog::fitColumns() {
    // Half the list's width each, less 10 and 11 pixels.
    const int width = table_->viewport()->width();
    // A viewport 380 pixels wide gives columns of 180 and 179, which leaves 21 pixels free, so the
    // columns alone need no horizontal scrolling.
    table_->setColumnWidth(0, width / 2 - 10);
    table_->setColumnWidth(1, width / 2 - 11);
}

} // namespace lumetta::ui

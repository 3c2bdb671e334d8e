// "Connection Success": the figures of a connection test as a two-column
// table (Property, Content) and an "&Ok" button.
#pragma once

#include "http/connection_test.h"

#include <QDialog>

class QTableWidget;

namespace lumetta::ui {

class ConnectionResultDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionResultDialog(const ConnectResult& result, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }

    // The seven rows shown for `result`: property and content.
    static QList<QPair<QString, QString>> rows(const ConnectResult& result);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    QTableWidget* table_;
};

} // namespace lumetta::ui

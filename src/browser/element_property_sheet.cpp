/*
 * Shows an element snapshot in a modal, read-only dialog. The constructor copies the values into
 * the widgets as text, so the snapshot need not outlive it. Nothing can be edited, so the two
 * buttons differ only in the dialog's result code.
 */
#include "browser/element_property_sheet.h"

#include "browser/string_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// Passed to uiText as a number, while the sheet's other texts are asked for by name.
constexpr int SHEET_TITLE = 154;

// The object name lets findChild pick out the field. It is read as Latin-1.
QLineEdit* readOnlyLine(const QString& text, const char* name, QWidget* parent) {
    auto* line = new QLineEdit(text, parent);
    line->setObjectName(QLatin1String(name));
    line->setReadOnly(true);
    return line;
}

} // namespace

QString elementRectangleText(const ElementSnapshot& element) {
    // Widened to long long so that left + width and top + height cannot overflow int.
    const long long left = element.offsetLeft;
    const long long top = element.offsetTop;
    const long long width = element.offsetWidth;
    const long long height = element.offsetHeight;
    // An element at 10,20 sized 100 by 50 gives "(10,20)-(110,70),100x50". The second corner lies
    // just past the last pixel, as no 1 is subtracted.
    return QStringLiteral("(%1,%2)-(%3,%4),%5x%6")
        .arg(left)
        .arg(top)
        .arg(left + width)
        .arg(top + height)
        .arg(width)
        .arg(height);
}

ElementPropertySheet::ElementPropertySheet(const ElementSnapshot& element, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(uiText(SHEET_TITLE));
    setModal(true);

    // Has no parent until addTab hands it to the tab widget.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const QString tag = QStringLiteral("\"%1\"").arg(QString::fromStdString(element.self.tag));
    form->addRow(uiText(u"ELEMENT_TAG_NAME"), readOnlyLine(tag, "tagName1147", page));
    form->addRow(uiText(u"ELEMENT_RECTANGLE"),
                 readOnlyLine(elementRectangleText(element), "rectangle1149", page));
    // A plain text edit shows the HTML as source; a rich text widget would render it.
    auto* raw = new QPlainTextEdit(QString::fromStdString(element.innerHtml), page);
    raw->setObjectName(QStringLiteral("rawData1134"));
    raw->setReadOnly(true);
    raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    raw->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    raw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(uiText(u"ELEMENT_RAW_DATA"), raw);

    auto* tabs = new QTabWidget(this);
    tabs->addTab(page, uiText(u"ELEMENT_PAGE"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(uiText(u"OK_BUTTON"), QDialogButtonBox::AcceptRole);
    buttons->addButton(uiText(u"CANCEL_BUTTON"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(420, 320);
}

} // namespace lumetta::ui

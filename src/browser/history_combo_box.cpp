/*
 * Shows a URL history in an editable drop-down while protecting what the user has typed. The
 * history object holds the entries; the box's items are a copy that refill rebuilds after each
 * load or addition. Opening the list records the edit's text, cursor and selection, and the event
 * filter on the list's view uses that record when Enter closes it.
 */
#include "browser/history_combo_box.h"

#include "job/profile.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

namespace lumetta::ui {

HistoryComboBox::HistoryComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The filter sits on the view present now; one installed later with setView would bypass
    // popupKey.
    view()->installEventFilter(this);
}

void HistoryComboBox::setHistorySection(std::string_view section, int32_t maximum) {
    history_.setHistorySection(section, maximum);
}

void HistoryComboBox::loadHistoryList(const Profile& profile) {
    history_.loadHistoryList(profile);
    refill();
}

// The text is copied first because selecting entry 0 overwrites the edit with that entry; the last
// step puts the typed text back.
void HistoryComboBox::addCurrentText() {
    const QString text = currentText();
    history_.addCurrentText(text.toStdString());
    refill();
    if (!text.isEmpty()) {
        setCurrentIndex(0);
    }
    setEditText(text);
}

bool HistoryComboBox::saveHistoryList(Profile& profile) const {
    return history_.saveHistoryList(profile);
}

void HistoryComboBox::refill() {
    const QString text = currentText();
    // Clearing and filling change the current index and the edit text, so listeners are kept from
    // hearing of these passing states.
    blockSignals(true);
    clear();
    for (const std::string& entry : history_.entries()) {
        addItem(QString::fromStdString(entry));
    }
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(false);
}

void HistoryComboBox::showPopup() {
    // The widest entry, plus a scroll bar, plus one "0".
    const QFontMetrics metrics(font());
    // With a widest entry of 200, a scroll bar of 16 and a "0" of 8, the list needs 224 pixels; a
    // box 300 wide keeps it at 300.
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view()->setMinimumWidth(
        std::max(width(), widest + scrollBar + metrics.horizontalAdvance(QLatin1Char('0'))));
    // Dropping the list down may put an entry into the edit: what was typed
    // stays.
    QLineEdit* edit = lineEdit();
    typed_.text = edit->text();
    typed_.cursor = edit->cursorPosition();
    typed_.selectionStart = edit->selectionStart();
    typed_.selectionLength = static_cast<int>(edit->selectedText().size());
    QComboBox::showPopup();
    restoreTyped();
}

// The order matters: setText drops the selection and moves the cursor, and setCursorPosition
// deselects too, so the selection comes last. A start of -1 means nothing was selected.
void HistoryComboBox::restoreTyped() {
    QLineEdit* edit = lineEdit();
    edit->setText(typed_.text);
    edit->setCursorPosition(typed_.cursor);
    if (typed_.selectionStart >= 0) {
        edit->setSelection(typed_.selectionStart, typed_.selectionLength);
    }
}

bool HistoryComboBox::popupKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        hidePopup();
        restoreTyped();
        return true;
    }
    // A single entry that is already current leaves the arrow keys nowhere to go, so its text is
    // put in here. With no current entry the row is -1 and the key passes on.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && count() == 1 &&
        view()->currentIndex().row() == 0) {
        lineEdit()->setText(itemText(0));
        lineEdit()->selectAll();
        return true;
    }
    return false;
}

bool HistoryComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress &&
        popupKey(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace lumetta::ui

#include "ui/page_selection_dialog.h"

#include "engine/url_record.h"
#include "browser/string_table.h"
#include "ui_page_selection_dialog.h"

#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

namespace lumetta::ui {
namespace {

// Space between the controls and the dialog's edges.
constexpr int EDGE = 3;
// Space between the list, the check box and the row of buttons.
constexpr int GAP = 5;
// Room below the list besides the check box: the gaps and a button of the
// usual height; a taller button style gets the room it needs.
constexpr int ROOM_BELOW_CHECK_BOX = 30;
// The list's height in the smallest dialog.
constexpr int SMALLEST_LIST_HEIGHT = 60;

} // namespace

// Gives every row the list's horizontal scroll width, so the list scrolls
// sideways over the widest line and a little beyond it.
class PageSelectionDialog::WideRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setWidth(int width) { width_ = width; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), width_));
        return size;
    }

private:
    int width_ = 0;
};

PageSelectionDialog::PageSelectionDialog(std::vector<std::string>& pageLinks, int32_t& enableEdit,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      form_(std::make_unique<Ui::PageSelectionDialog>()), pageLinks_(pageLinks),
      enableEdit_(enableEdit) {
    form_->setupUi(this);
    setWindowTitle(uiText(u"PAGE_SELECTION_TITLE"));
    form_->cancelAuditing1069->setText(uiText(u"PAGE_SELECTION_CANCEL_AUDITING"));
    form_->delete1110->setText(uiText(u"PAGE_SELECTION_DELETE"));
    form_->deleteAll1028->setText(uiText(u"PAGE_SELECTION_DELETE_ALL"));
    form_->selectAll1029->setText(uiText(u"PAGE_SELECTION_SELECT_ALL"));
    form_->undoSelect1002->setText(uiText(u"PAGE_SELECTION_UNDO_SELECT"));
    form_->ok1109->setText(uiText(u"PAGE_SELECTION_OK"));

    rows_ = new WideRowDelegate(form_->pageList1032);
    form_->pageList1032->setItemDelegate(rows_);

    connect(form_->delete1110, &QPushButton::clicked, this, &PageSelectionDialog::deleteChecked);
    connect(form_->deleteAll1028, &QPushButton::clicked, this, &PageSelectionDialog::deleteAll);
    connect(form_->selectAll1029, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(form_->undoSelect1002, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    connect(form_->ok1109, &QPushButton::clicked, this, &PageSelectionDialog::confirm);

    fill();
    setSmallestSize();
    placeControls();
}

PageSelectionDialog::~PageSelectionDialog() = default;

int PageSelectionDialog::exec() {
    if (pageLinks_.empty()) {
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void PageSelectionDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void PageSelectionDialog::fill() {
    QListWidget* list = form_->pageList1032;
    list->clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(pageLinks_.size()));
    const QFontMetrics metrics(list->font());
    for (const std::string& line : pageLinks_) {
        texts.append(QString::fromStdString(parseUrlLine(line).text));
        horizontalExtent_ =
            std::max(horizontalExtent_, metrics.horizontalAdvance(texts.back()) * 5 / 4);
    }
    rows_->setWidth(horizontalExtent_);
    const QString tipPrefix = uiText(u"PAGE_SELECTION_TIP");
    for (const QString& text : texts) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(tipPrefix + text);
    }
}

void PageSelectionDialog::deleteChecked() {
    const QListWidget* list = form_->pageList1032;
    std::vector<std::string> kept;
    bool removed = false;
    for (std::size_t i = 0; i < pageLinks_.size(); ++i) {
        const QListWidgetItem* item = list->item(static_cast<int>(i));
        if (item != nullptr && item->checkState() == Qt::Checked) {
            removed = true;
            continue;
        }
        kept.push_back(pageLinks_[i]);
    }
    if (!removed) {
        return;
    }
    pageLinks_ = std::move(kept);
    fill();
}

void PageSelectionDialog::deleteAll() {
    if (form_->pageList1032->count() == 0) {
        return;
    }
    form_->pageList1032->clear();
    pageLinks_.clear();
}

void PageSelectionDialog::setAllChecked(bool checked) {
    QListWidget* list = form_->pageList1032;
    for (int row = 0; row < list->count(); ++row) {
        list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void PageSelectionDialog::confirm() {
    enableEdit_ = form_->cancelAuditing1069->isChecked() ? 0 : 1;
    accept();
}

PageSelectionDialog::BottomRow PageSelectionDialog::bottomRow() const {
    BottomRow row;
    for (const QPushButton* button : buttons()) {
        row.buttonWidth = std::max(row.buttonWidth, button->sizeHint().width());
        row.buttonHeight = std::max(row.buttonHeight, button->sizeHint().height());
    }
    row.checkHeight = form_->cancelAuditing1069->sizeHint().height();
    row.roomBelowCheckBox = std::max(ROOM_BELOW_CHECK_BOX, GAP + row.buttonHeight + GAP - EDGE);
    return row;
}

std::array<QPushButton*, 5> PageSelectionDialog::buttons() const {
    return {form_->delete1110, form_->deleteAll1028, form_->selectAll1029, form_->undoSelect1002,
            form_->ok1109};
}

// The list fills the dialog less EDGE on each side and less the room for
// the check box and the buttons at the bottom; the check box sits GAP below
// the list, the buttons in one row GAP below the check box.
void PageSelectionDialog::placeControls() {
    const BottomRow row = bottomRow();
    QRect list = rect().adjusted(EDGE, EDGE, -EDGE, -EDGE);
    list.setBottom(list.bottom() - row.checkHeight - row.roomBelowCheckBox);
    form_->pageList1032->setGeometry(list);

    QCheckBox* checkBox = form_->cancelAuditing1069;
    const int checkTop = list.bottom() + 1 + GAP;
    checkBox->setGeometry(list.left(), checkTop,
                          std::min(list.width(), checkBox->sizeHint().width()), row.checkHeight);

    const int buttonTop = checkTop + row.checkHeight + GAP;
    int left = list.left();
    for (QPushButton* button : buttons()) {
        button->setGeometry(left, buttonTop, row.buttonWidth, row.buttonHeight);
        left += row.buttonWidth + GAP;
    }
}

// Small enough to shrink, large enough to show every button and a few lines.
void PageSelectionDialog::setSmallestSize() {
    const BottomRow row = bottomRow();
    const int buttonCount = static_cast<int>(buttons().size());
    setMinimumSize(2 * EDGE + buttonCount * row.buttonWidth + (buttonCount - 1) * GAP,
                   2 * EDGE + SMALLEST_LIST_HEIGHT + row.checkHeight + row.roomBelowCheckBox);
}

} // namespace lumetta::ui

/*
 * Moves SystemOptions between the form's controls and the record held by reference, which must
 * outlive the page. The three connection lists work with indexes into fixed tables, not with the
 * numbers they show. read() fills the lists and boxes, and write() stores them, so read() has to
 * come first. One box bypasses write() and changes the record when clicked. A changed worker count
 * is announced by a signal at the end of write().
 */
#include "ui/general_options_page.h"

#include "job/option_tables.h"
#include "browser/string_table.h"
#include "ui_general_options_page.h"

namespace lumetta::ui {

namespace {

// Shows the table's numbers and selects the stored position: with a table of 5, 10 and 20, index 1
// shows 10. An index below 0 or equal to N or more selects fallbackIndex, which is itself an
// index, not a value.
template <std::size_t N>
void fillList(QComboBox* list, const std::array<int32_t, N>& table, int32_t index,
              int32_t fallbackIndex) {
    for (int32_t value : table) {
        list->addItem(QString::number(value));
    }
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < N;
    list->setCurrentIndex(inside ? index : fallbackIndex);
}

int32_t flag(const QAbstractButton* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

GeneralOptionsPage::GeneralOptionsPage(SystemOptions& options, bool sessionCurrent, QWidget* parent)
    : OptionsPage(parent), form_(std::make_unique<Ui::GeneralOptionsPage>()), options_(options),
      sessionCurrent_(sessionCurrent) {
    form_->setupUi(this);
    setTexts();
    // clicked is not sent by setChecked(), so filling the page in read() does not run askClicked()
    // and write to the record.
    connect(form_->control1118, &QCheckBox::clicked, this, &GeneralOptionsPage::wizardClicked);
    connect(form_->control1141, &QCheckBox::clicked, this, &GeneralOptionsPage::askClicked);
}

// Needs the complete form class, which the header only declares.
GeneralOptionsPage::~GeneralOptionsPage() = default;

QString GeneralOptionsPage::tabCaption() const {
    return uiText(u"OPTIONS_TAB_GENERAL");
}
QString GeneralOptionsPage::wizardTitle() const {
    return uiText(u"WIZARD_GENERAL_TITLE");
}
QString GeneralOptionsPage::wizardSubTitle() const {
    return uiText(u"WIZARD_GENERAL_SUBTITLE");
}

void GeneralOptionsPage::setTexts() {
    Ui::GeneralOptionsPage& f = *form_;
    f.groupWebConnect->setTitle(uiText(u"OPTIONS_GROUP_WEB_CONNECT"));
    f.control1085->setText(uiText(u"OPTIONS_THREAD_NUM"));
    f.control1086->setText(uiText(u"OPTIONS_CONNECT_WAIT_TIME"));
    f.labelMsel->setText(uiText(u"OPTIONS_MSEL"));
    f.control1087->setText(uiText(u"OPTIONS_CONNECT_TRY"));
    f.control1034->setToolTip(uiText(159));
    f.control1035->setToolTip(uiText(157));
    f.control1036->setToolTip(uiText(158));
    f.groupOutputFormat->setTitle(uiText(u"OPTIONS_GROUP_OUTPUT_FORMAT"));
    f.control1088->setText(uiText(u"OPTIONS_CONVERT_CHM"));
    f.control1089->setText(uiText(u"OPTIONS_CONVERT_TEXT"));
    f.convertToEpub->setText(uiText(u"OPTIONS_CONVERT_EPUB"));
    f.fullTextSearch->setText(uiText(u"OPTIONS_FULL_TEXT_SEARCH"));
    f.label1042->setText(uiText(u"OPTIONS_RECORD_NUM"));
    f.control1069->setText(uiText(u"OPTIONS_MACHINE_SHUTDOWN"));
    f.control1118->setText(uiText(u"OPTIONS_USE_WARZARD"));
    f.control1141->setText(uiText(u"OPTIONS_ASK_BEFORE_CLOSE"));
}

void GeneralOptionsPage::read() {
    Ui::GeneralOptionsPage& f = *form_;
    fillList(f.control1034, THREAD_COUNTS, options_.THREAD_NUM, DEFAULT_THREAD_NUM);
    fillList(f.control1035, CONNECT_TIMEOUTS, options_.CONNECT_WAIT_TIME,
             DEFAULT_CONNECT_WAIT_TIME);
    fillList(f.control1036, CONNECT_RETRIES, options_.CONNECT_TRY, DEFAULT_CONNECT_TRY);
    // A disabled list keeps its selection, so write() can still read the index from it.
    f.control1034->setEnabled(!sessionCurrent_);
    f.control1085->setEnabled(!sessionCurrent_);
    // This DOWN_MODE is a set of output-format bits; the field of the same name in DownloadOptions
    // is a mode number from 1 to 4.
    f.control1088->setChecked((options_.DOWN_MODE & OUTPUT_CHM) != 0);
    f.control1089->setChecked((options_.DOWN_MODE & OUTPUT_TEXT) != 0);
    f.convertToEpub->setChecked((options_.DOWN_MODE & OUTPUT_EPUB) != 0);
    f.fullTextSearch->setChecked(options_.FULL_TEXT_SEARCH != 0);
    f.control1042->setValue(options_.RECORD_NUM);
    f.control1069->setChecked(options_.MACHINE_SHUTDOWN != 0);
    f.control1118->setChecked(options_.USE_WARZARD != 0);
    f.control1141->setChecked(options_.ASK_BEFORE_CLOSE != 0);
    // Depends on control1118, so it must come after that box has been set.
    f.control1141->setEnabled(f.control1118->isChecked());
}

void GeneralOptionsPage::wizardClicked(bool checked) {
    form_->control1141->setEnabled(checked);
}

void GeneralOptionsPage::askClicked(bool checked) {
    // Takes effect at once, so the choice stays even if the page is never stored.
    options_.ASK_BEFORE_CLOSE = checked ? 1 : 0;
}

void GeneralOptionsPage::write() {
    const Ui::GeneralOptionsPage& f = *form_;
    // Kept before the field is overwritten, for the comparison at the end.
    const int32_t oldThreads = options_.THREAD_NUM;
    options_.THREAD_NUM = f.control1034->currentIndex();
    options_.CONNECT_WAIT_TIME = f.control1035->currentIndex();
    options_.CONNECT_TRY = f.control1036->currentIndex();
    constexpr int32_t outputBits = OUTPUT_CHM | OUTPUT_TEXT | OUTPUT_EPUB;
    // Clears the three format bits, then sets those that are checked. With DOWN_MODE 13 (binary
    // 1101) and only the text box checked, clearing leaves 8 and adding bit 1 gives 10, so bit 3
    // survives.
    options_.DOWN_MODE = (options_.DOWN_MODE & ~outputBits) |
                         (f.control1088->isChecked() ? OUTPUT_CHM : 0) |
                         (f.control1089->isChecked() ? OUTPUT_TEXT : 0) |
                         (f.convertToEpub->isChecked() ? OUTPUT_EPUB : 0);
    options_.FULL_TEXT_SEARCH = flag(f.fullTextSearch);
    bool isNumber = false;
    // cleanText() is the spin box's text without prefix, suffix or surrounding spaces; when it is
    // empty, toInt fails and 0 is stored.
    const int recordNum = f.control1042->cleanText().toInt(&isNumber);
    options_.RECORD_NUM = isNumber ? recordNum : 0;
    options_.MACHINE_SHUTDOWN = flag(f.control1069);
    options_.USE_WARZARD = flag(f.control1118);
    // The signal carries the worker count from the table, not the index, and is sent after the
    // fields are stored, so a receiver sees the new record. A stored index outside the table also
    // counts as a change, because read() selected the default in its place. The list must have
    // been filled: an empty one gives index -1, which is no valid table position.
    if (!sessionCurrent_ && options_.THREAD_NUM != oldThreads) {
        emit threadCountChanged(THREAD_COUNTS[static_cast<std::size_t>(options_.THREAD_NUM)]);
    }
}

} // namespace lumetta::ui

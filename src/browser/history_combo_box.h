// A URL box with history: an editable drop-down list whose entries are a
// URL history kept in a settings section (the new-download dialogs' URL box,
// the browser's address box).
//
// Typed text is never completed from the list, and the list never takes in
// typed text by itself: addCurrentText puts the edit text at the top (an
// entry equal to it, ignoring letter case, moves up and takes the new
// spelling), at most `maximum` entries are kept, and saveHistoryList
// rewrites the section.
//
// Keys: Enter while the list is dropped down closes it and keeps the typed
// text and its selection, and goes no further; Enter and Tab are never put
// into the text. Up or Down while the list is dropped down and holds
// exactly one entry, which is selected, puts that entry into the edit with
// all of it selected. The drop-down is as wide as its widest entry.
//
// User-interface thread only.
#pragma once

#include "job/url_history.h"

#include <QComboBox>

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class HistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit HistoryComboBox(QWidget* parent = nullptr);

    void setHistorySection(std::string_view section, int32_t maximum);
    void loadHistoryList(const Profile& profile);
    void addCurrentText();
    bool saveHistoryList(Profile& profile) const;
    const UrlHistoryList& history() const { return history_; }

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the list from the history, keeping the edit text.
    void refill();
    // The key rules while the list is dropped down; true when the key was used.
    bool popupKey(QKeyEvent* event);

    // The edit as it was when the list was dropped down.
    struct Typed {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    void restoreTyped();

    UrlHistoryList history_;
    Typed typed_;
};

} // namespace lumetta::ui

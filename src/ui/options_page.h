// OptionsPage: one page of an options sheet or of the new-download wizard,
// editing an option record in place.
//
// A page has three moments:
//   - open: the first time the page is activated (its sheet or wizard calls
//     open() when the page comes to the front), the record's fields are
//     read into the controls; later calls keep what the controls hold;
//   - control events while it is open (enabling rules; a few write a field
//     at once, each page says which);
//   - store: the controls are written back into the record. A page can
//     refuse (validate() shows why and puts the focus on the field); a
//     refused store writes nothing. A page that was never opened stores
//     nothing and never refuses.
// Leaving a page for another tab of the same sheet runs canLeave(), which
// may refuse as well (the download page's "Max files:" range).
//
// The record is held by reference and must outlive the page. User-interface
// thread only.
#pragma once

#include <QString>
#include <QWidget>

namespace lumetta::ui {

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(QWidget* parent = nullptr);

    // The caption of the page's tab in a sheet.
    virtual QString tabCaption() const = 0;
    // The header texts of the page in the new-download wizard; empty for
    // pages the wizard does not show.
    virtual QString wizardTitle() const { return {}; }
    virtual QString wizardSubTitle() const { return {}; }

    // Reads the record into the controls, the first time only.
    void open();
    bool isOpened() const { return opened_; }

    // Checks that the page may be left for another page of its sheet; shows
    // the message and keeps the focus on the offending field when it may not.
    virtual bool canLeave() { return true; }
    // Checks everything a store needs; shows the message of the first
    // problem. True for a page that was never opened.
    bool validate();
    // validate(), then writes the controls into the record. False, with
    // nothing written, when validation refused.
    bool store();

protected:
    // Fills the controls from the record and sets the enabling.
    virtual void read() = 0;
    // Checks beyond canLeave(); default: nothing more.
    virtual bool check() { return true; }
    // Writes the controls into the record; only called after a passed check.
    virtual void write() = 0;

private:
    bool opened_ = false;
};

} // namespace lumetta::ui

// "Select Pages": manual auditing of the page links found in one page.
//
// The session thread hands the dialog the URL lines it is about to queue
// (a depth byte may stand in front of a URL) and waits; the user removes
// what should not be followed and may switch manual auditing off for the
// rest of the run. The list is edited in place: deletions take effect at
// once, so closing the dialog by its close box keeps them. "&Ok" also sets
// ENABLE_EDIT from the "&Cancel Manually auditing" box; the close box
// leaves ENABLE_EDIT alone.
//
// Runs on the user-interface thread only; the caller keeps the list and
// ENABLE_EDIT alive while the dialog exists.
#pragma once

#include <QDialog>

class QPushButton;

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class PageSelectionDialog;
}

namespace lumetta::ui {

class PageSelectionDialog : public QDialog {
    Q_OBJECT
public:
    PageSelectionDialog(std::vector<std::string>& pageLinks, int32_t& enableEdit,
                        QWidget* parent = nullptr);
    ~PageSelectionDialog() override;

    // Runs the dialog modally; an empty list opens nothing (Rejected).
    int exec() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class WideRowDelegate;

    void fill();
    void deleteChecked();
    void deleteAll();
    void setAllChecked(bool checked);
    void confirm();
    // The heights and widths the layout of the bottom controls is made of.
    struct BottomRow {
        int buttonWidth = 0;
        int buttonHeight = 0;
        int checkHeight = 0;
        int roomBelowCheckBox = 0;
    };
    BottomRow bottomRow() const;
    std::array<QPushButton*, 5> buttons() const;
    void placeControls();
    void setSmallestSize();

    std::unique_ptr<Ui::PageSelectionDialog> form_;
    WideRowDelegate* rows_ = nullptr;
    std::vector<std::string>& pageLinks_;
    int32_t& enableEdit_;
    // The list's horizontal scroll width; it only grows.
    int horizontalExtent_ = 0;
};

} // namespace lumetta::ui

// The check list of the "URL List" panel: one line per link of the element
// selected in the collection tree, each line carrying its link.
//
// A line's tool tip is "Click open :" and its text; double-clicking a line
// asks for its link to be opened in the browser. The horizontal scroll
// width is five quarters of the widest line's text width.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace lumetta::ui {

class AnchorUrlsList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 1045;

    explicit AnchorUrlsList(QWidget* parent = nullptr);

    // Empties the list and adds one unchecked line per link, in order.
    void setLinks(const std::vector<std::string>& links);
    // The link line `row` carries.
    QString linkAt(int row) const;
    // The rows of the checked lines, top to bottom.
    std::vector<int> checkedRows() const;
    void setAllChecked(bool checked);
    // The width the horizontal scroll bar scrolls over.
    int horizontalExtent() const { return horizontalExtent_; }

signals:
    void navigateRequested(const QString& url);

protected:
    void updateGeometries() override;

private:
    int horizontalExtent_ = 0;
};

} // namespace lumetta::ui

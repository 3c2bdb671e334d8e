// ElementPropertySheet: the "Element Property" sheet, with one page
// "Element" showing the picked element's tag name in double quotes, its
// rectangle "(L,T)-(L+W,T+H),WxH" from its offsets (relative to its offset
// parent) and its inner HTML, read-only. OK and Cancel close it.
#pragma once

#include "browser/element_snapshot.h"

#include <QDialog>
#include <QString>

namespace lumetta::ui {

// "(%d,%d)-(%d,%d),%dx%d" for the element's offsets.
QString elementRectangleText(const ElementSnapshot& element);

class ElementPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit ElementPropertySheet(const ElementSnapshot& element, QWidget* parent = nullptr);
};

} // namespace lumetta::ui

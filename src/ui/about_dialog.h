// AboutDialog: the About box (Help > About...): the program icon, the
// program's name and version, the support and web page links and a short
// legal notice.
//
// The links come from ProductLinks; a link whose target is empty is left
// out, its label with it.
#pragma once

#include "ui/product_links.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace lumetta::ui {

class HyperlinkLabel;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const ProductLinks& links, QWidget* parent = nullptr);

    HyperlinkLabel* supportLink() const { return supportLink_; }
    HyperlinkLabel* webLink() const { return webLink_; }
    QLabel* supportLabel() const { return supportLabel_; }
    QLabel* webLabel() const { return webLabel_; }
    QPushButton* okButton() const { return okButton_; }

private:
    HyperlinkLabel* supportLink_ = nullptr;
    HyperlinkLabel* webLink_ = nullptr;
    QLabel* supportLabel_ = nullptr;
    QLabel* webLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace lumetta::ui

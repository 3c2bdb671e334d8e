#include "ui/about_dialog.h"

#include "ui/hyperlink_label.h"
#include "ui/icons.h"
#include "browser/string_table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// One row of the links group: "Support:" and its link. A link without a
// target is hidden, and its label with it.
void addLinkRow(QGridLayout* grid, int row, QLabel* label, HyperlinkLabel* link,
                const QString& text, const QUrl& target) {
    grid->addWidget(label, row, 0);
    grid->addWidget(link, row, 1);
    link->setTarget(text, target);
    const bool shown = !target.isEmpty();
    label->setVisible(shown);
    link->setVisible(shown);
}

} // namespace

AboutDialog::AboutDialog(const ProductLinks& links, QWidget* parent) : QDialog(parent) {
    setWindowTitle(uiText(u"ABOUT_TITLE"));
    setWindowIcon(appIcon());

    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon().pixmap(QSize(48, 48)));
    icon->setAlignment(Qt::AlignTop);
    auto* version = new QLabel(uiText(u"ABOUT_VERSION"), this);
    version->setTextFormat(Qt::PlainText);
    okButton_ = new QPushButton(uiText(u"ABOUT_OK"), this);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(version, 1);
    top->addWidget(okButton_, 0, Qt::AlignTop);

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    supportLabel_ = new QLabel(uiText(u"ABOUT_SUPPORT"), group);
    supportLink_ = new HyperlinkLabel(group);
    addLinkRow(grid, 0, supportLabel_, supportLink_, links.supportAddress, links.supportUrl());
    webLabel_ = new QLabel(uiText(u"ABOUT_WEBSITE"), group);
    webLink_ = new HyperlinkLabel(group);
    addLinkRow(grid, 1, webLabel_, webLink_, links.webPage, links.webPageUrl());
    group->setVisible(!supportLink_->isHidden() || !webLink_->isHidden());

    auto* legal = new QLabel(uiText(u"ABOUT_LEGAL"), this);
    legal->setTextFormat(Qt::PlainText);
    legal->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(legal);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    legal->setFixedWidth(360);
}

} // namespace lumetta::ui

#include "ui/work_mode_selector.h"

#include "ui/command_ids.h"
#include "browser/string_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace lumetta::ui {

WorkModeSelector::WorkModeSelector(int workMode, QWidget* parent)
    : QWidget(parent), list_(new QComboBox(this)) {
    setObjectName(QStringLiteral("workModeSelector"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* label = new QLabel(uiText(u"WORK_MODE_LABEL"), this);
    label->setBuddy(list_);
    layout->addWidget(label);
    list_->setObjectName(QStringLiteral("control%1").arg(cmd::ID_WORK_MODE_LIST));
    list_->addItem(uiText(150));
    list_->addItem(uiText(151));
    list_->setCurrentIndex(workMode == 0 ? 0 : 1);
    layout->addWidget(list_);
    connect(list_, &QComboBox::activated, this, &WorkModeSelector::modePicked);
}

int WorkModeSelector::mode() const {
    return list_->currentIndex();
}

} // namespace lumetta::ui

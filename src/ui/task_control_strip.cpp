#include "ui/task_control_strip.h"

#include "engine/run_state.h"
#include "engine/web_session.h"
#include "browser/bundled_resources.h"
#include "browser/string_table.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace lumetta::ui {

namespace {

// 16 x 13 dialog units at the standard dialog font (24 x 21 pixels), one
// pixel lower so the button stays inside the strip's frame.
constexpr QSize BUTTON_SIZE{24, 20};
constexpr QSize IMAGE_SIZE{16, 16};

std::size_t slot(TaskControlStrip::Button which) {
    return static_cast<std::size_t>(which);
}

} // namespace

TaskControlStrip::TaskControlStrip(QWidget* owner) : QWidget(owner) {
    loadUiResources();
    setObjectName(QStringLiteral("dialog164"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    addButton(Button::Resume, RESUME_ID, QStringLiteral("resume"), uiText(u"STRIP_RESUME_TIP"));
    addButton(Button::Suspend, SUSPEND_ID, QStringLiteral("suspend"), uiText(u"STRIP_SUSPEND_TIP"));
    addButton(Button::Cancel, CANCEL_ID, QStringLiteral("cancel"), uiText(u"STRIP_CANCEL_TIP"));
    row->addStretch(1);
    connect(button(Button::Resume), &QToolButton::clicked, this, &TaskControlStrip::resumeClicked);
    connect(button(Button::Suspend), &QToolButton::clicked, this,
            &TaskControlStrip::suspendClicked);
    connect(button(Button::Cancel), &QToolButton::clicked, this, &TaskControlStrip::cancelClicked);
    setFixedHeight(HEIGHT);
}

void TaskControlStrip::addButton(Button which, int id, const QString& image, const QString& tip) {
    Face& face = faces_[slot(which)];
    face.normal = QIcon(QStringLiteral(":/gridtree/strip/%1.svg").arg(image));
    face.disabled = QIcon(QStringLiteral(":/gridtree/strip/%1_disabled.svg").arg(image));
    face.button = new QToolButton(this);
    face.button->setObjectName(QStringLiteral("control%1").arg(id));
    face.button->setToolTip(tip);
    face.button->setAutoRaise(true);
    face.button->setFocusPolicy(Qt::NoFocus);
    face.button->setFixedSize(BUTTON_SIZE);
    face.button->setIconSize(IMAGE_SIZE);
    face.button->setIcon(face.disabled);
    layout()->addWidget(face.button);
}

void TaskControlStrip::setLook(Button which, bool disabled) {
    Face& face = faces_[slot(which)];
    if (face.looksDisabled == disabled) {
        return;
    }
    face.looksDisabled = disabled;
    face.button->setIcon(disabled ? face.disabled : face.normal);
}

void TaskControlStrip::refreshLooks(const TWebSession* current) {
    if (current == nullptr) {
        setLook(Button::Resume, true);
        setLook(Button::Suspend, true);
        setLook(Button::Cancel, true);
        return;
    }
    const int32_t state = current->getState();
    if (state == STATE_RUNNING || state == STATE_DOWNLOADED) {
        setLook(Button::Resume, true);
    } else if (state == STATE_PAUSED) {
        setLook(Button::Resume, false);
    }
    setLook(Button::Suspend, state == STATE_PAUSED);
    setLook(Button::Cancel, false);
}

bool TaskControlStrip::looksDisabled(Button which) const {
    return faces_[slot(which)].looksDisabled;
}

QToolButton* TaskControlStrip::button(Button which) const {
    return faces_[slot(which)].button;
}

QSize TaskControlStrip::sizeHint() const {
    const int buttons = static_cast<int>(faces_.size());
    return {2 + buttons * BUTTON_SIZE.width() + (buttons - 1) * 2, HEIGHT};
}

void TaskControlStrip::resumeClicked() {
    if (current_ != nullptr && current_->getState() == STATE_PAUSED) {
        emit resumeRequested(current_);
    }
}

void TaskControlStrip::suspendClicked() {
    if (current_ == nullptr) {
        return;
    }
    const int32_t state = current_->getState();
    if (state == STATE_RUNNING || state == STATE_IDLE) {
        emit suspendRequested(current_);
    }
}

void TaskControlStrip::cancelClicked() {
    if (current_ != nullptr) {
        emit cancelRequested(current_);
    }
}

void TaskControlStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TaskControlStrip::mousePressEvent(QMouseEvent* event) {
    if (parentWidget() != nullptr) {
        parentWidget()->setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

} // namespace lumetta::ui

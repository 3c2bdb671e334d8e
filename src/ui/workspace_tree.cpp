#include "ui/workspace_tree.h"

#include "engine/web_session.h"
#include "browser/bundled_resources.h"
#include "ui/session_tip.h"
#include "browser/string_table.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

namespace lumetta::ui {

namespace {

constexpr int SESSION_ROLE = Qt::UserRole + 1;

QIcon treeImage(WorkspaceTree::Image image) {
    switch (image) {
    case WorkspaceTree::ProjectImage:
        return QIcon(QStringLiteral(":/gridtree/tree/project.svg"));
    case WorkspaceTree::FolderImage:
        return QIcon(QStringLiteral(":/gridtree/tree/folder.svg"));
    case WorkspaceTree::SessionImage:
        return QIcon(QStringLiteral(":/gridtree/tree/task.svg"));
    }
    return {};
}

} // namespace

WorkspaceTree::WorkspaceTree(QWidget* parent) : QTreeWidget(parent) {
    loadUiResources();
    setObjectName(QStringLiteral("control%1").arg(CONTROL_ID));
    setColumnCount(1);
    header()->hide();
    setIconSize(QSize(16, 16));
    setRootIsDecorated(true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setSelectionMode(QAbstractItemView::SingleSelection);
    project_ = new QTreeWidgetItem(this, QStringList{uiText(u"TREE_PROJECT")});
    project_->setIcon(0, treeImage(ProjectImage));
    missions_ = new QTreeWidgetItem(project_, QStringList{uiText(u"TREE_MISSIONS")});
    missions_->setIcon(0, treeImage(FolderImage));
    project_->setExpanded(true);
    missions_->setExpanded(true);
}

QTreeWidgetItem* WorkspaceTree::addSessionItem(TWebSession* session, const QString& projectName) {
    const QString label =
        projectName.isEmpty() && session != nullptr ? projectNameOf(*session) : projectName;
    auto* item = new QTreeWidgetItem(missions_, QStringList{label});
    item->setIcon(0, treeImage(SessionImage));
    item->setData(0, SESSION_ROLE, QVariant::fromValue(reinterpret_cast<quintptr>(session)));
    missions_->setExpanded(true);
    return item;
}

bool WorkspaceTree::removeSessionItem(TWebSession* session) {
    QTreeWidgetItem* item = itemOf(session);
    if (item == nullptr) {
        return false;
    }
    delete item;
    if (current_ == session) {
        current_ = nullptr;
    }
    return true;
}

QTreeWidgetItem* WorkspaceTree::itemOf(const TWebSession* session) const {
    if (session == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < missions_->childCount(); ++i) {
        QTreeWidgetItem* child = missions_->child(i);
        if (sessionOf(child) == session) {
            return child;
        }
    }
    return nullptr;
}

TWebSession* WorkspaceTree::sessionOf(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TWebSession*>(item->data(0, SESSION_ROLE).value<quintptr>());
}

int WorkspaceTree::itemCount() {
    int count = 0;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        ++count;
    }
    return count;
}

void WorkspaceTree::mousePressEvent(QMouseEvent* event) {
    // The click selects the item under the mouse first.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pickSelected();
    }
}

void WorkspaceTree::pickSelected() {
    if (itemCount() < 2) {
        return;
    }
    TWebSession* session = sessionOf(currentItem());
    if (session == nullptr || session == current_) {
        return;
    }
    current_ = session;
    emit sessionPicked(session);
}

bool WorkspaceTree::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeWidget::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    const TWebSession* session = sessionOf(itemAt(help->pos()));
    if (session == nullptr) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), sessionTip(*session), viewport());
    return true;
}

} // namespace lumetta::ui

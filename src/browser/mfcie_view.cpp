/*
 * Ties the browser control, the outline state and the collection-mode event sink together.
 * Navigation signals suspend and resume the outline; when a document completes, ensureSink and
 * then attachPicking make picking ready for it. Mouse moves reported by the sink set the
 * highlight, and a right click leads through a deferred menu to collectionCommand, which asks the
 * page for a snapshot and emits catchElement when the answer comes. Answers arrive through
 * callbacks, so these hold a QPointer to the view instead of relying on it still being there.
 */
#include "browser/mfcie_view.h"

#include "browser/element_property_sheet.h"
#include "browser/error_page_titles.h"
#include "browser/ie_com_ctrl_sink.h"
#include "browser/navigation_policy.h"
#include "browser/open_file_filter.h"
#include "browser/string_table.h"
#include "browser/web_engine_control.h"

#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// The collection menu, in its order; 0 is a separator.
constexpr int COLLECTION_MENU[] = {
    MfcieView::ID_CATCH_ONLY_TEXT,
    0,
    MfcieView::ID_CATCH_TEXT_AND_ALL_LINKS,
    0,
    MfcieView::ID_CATCH_TEXT_AND_PAGE_LINKS,
    MfcieView::ID_CATCH_TEXT_AND_SOURCE_LINKS,
    0,
    MfcieView::ID_ELEMENT_PROPERTY,
};

constexpr int OPEN_FILE_FILTER = 1201;

} // namespace

// The results are the CatchType values that GatherLinks takes; collectionCommand drops the command
// on -1.
int catchTypeForCommand(int commandId) {
    switch (commandId) {
    case MfcieView::ID_CATCH_ONLY_TEXT:
        return 0;
    case MfcieView::ID_CATCH_TEXT_AND_ALL_LINKS:
        return 1;
    case MfcieView::ID_CATCH_TEXT_AND_PAGE_LINKS:
        return 2;
    case MfcieView::ID_CATCH_TEXT_AND_SOURCE_LINKS:
        return 3;
    default:
        return -1;
    }
}

MfcieView::MfcieView(const BrowserSettings& settings, QWidget* parent)
    : MfcieView(std::make_unique<WebEngineControl>(settings), settings, parent) {}

// The site keeps a reference to the control, so control_ must be declared before site_ and must
// not be null: members are initialised in declaration order.
MfcieView::MfcieView(std::unique_ptr<WebBrowserControl> control, const BrowserSettings& settings,
                     QWidget* parent)
    : QWidget(parent), settings_(settings), control_(std::move(control)), site_(*control_) {
    setObjectName(QStringLiteral("IE"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control_->widget());
    setFocusProxy(control_->widget());

    WebBrowserControl* browser = control_.get();
    connect(browser, &WebBrowserControl::beforeNavigate, this, &MfcieView::onBeforeNavigate);
    connect(browser, &WebBrowserControl::navigateError, this,
            [this](const QUrl&, bool notFound) { onNavigateError(notFound); });
    connect(browser, &WebBrowserControl::downloadComplete, this, &MfcieView::onDownloadComplete);
    connect(browser, &WebBrowserControl::documentComplete, this, &MfcieView::onDocumentComplete);
    connect(browser, &WebBrowserControl::newWindowRequested, this,
            &MfcieView::onNewWindowRequested);
    // Title changes are not followed: the window titles stay the program's.

    // Initial update: drawing allowed, nothing outlined, no page loaded.
    site_.setDrawingSuspended(false);
    site_.clearHighlight();
}

MfcieView::~MfcieView() {
    // Nothing the browser says while it closes reaches a view half gone;
    // the sink reports to this view, so it goes first.
    control_->disconnect(this);
    sink_.reset();
}

void MfcieView::setWorkMode(int mode) {
    // Any value other than 0 counts as auto mode; 7, for instance, is stored as 1.
    workMode_ = mode == WORK_MODE_COLLECTION ? WORK_MODE_COLLECTION : WORK_MODE_AUTO;
    // The sink must be settled first, because attachPicking goes by whether it exists.
    ensureSink();
    attachPicking();
}

void MfcieView::setSessionCurrent(std::function<bool()> sessionCurrent) {
    sessionCurrent_ = std::move(sessionCurrent);
}

bool MfcieView::sessionCurrent() const {
    // The first test matters: calling an empty std::function throws.
    return sessionCurrent_ && sessionCurrent_();
}

bool MfcieView::isErrorPage() const {
    // The qualified name is needed because the member of the same name hides the free function.
    return lumetta::ui::isErrorPage(control_->hasDocument(), control_->documentTitle());
}

QString MfcieView::locationUrl() const {
    return control_->locationUrl();
}

void MfcieView::ensureSink() {
    if (workMode_ == WORK_MODE_COLLECTION) {
        if (!sink_) {
            sink_ = std::make_unique<IEComCtrlSink>();
        }
    } else {
        // The sink's destructor cuts its connections, so mouse moves stop reaching the view in
        // auto mode.
        sink_.reset();
    }
    // With a sink the page's own context menu never shows: the program
    // shows its menu, or none at all.
    control_->setContextMenuCancelled(sink_ != nullptr);
}

void MfcieView::attachPicking() {
    if (!sink_) {
        site_.removeBehaviour();
        return;
    }
    sink_->connectTo(*control_, *this);
    site_.clearHighlight();
    // From here on there is a current element, the body, so catch commands are accepted even
    // before the first mouse move.
    site_.attachBehaviour();
}

void MfcieView::onBeforeNavigate() {
    site_.clearHighlight();
    site_.setDrawingSuspended(true);
}

void MfcieView::onNavigateError(bool notFound) {
    if (notFound) {
        site_.setDrawingSuspended(true);
    }
}

void MfcieView::onDownloadComplete() {
    // This also drops the current element, so catch commands do nothing until the mouse moves over
    // the document or picking is attached again.
    site_.clearHighlight();
}

void MfcieView::onDocumentComplete() {
    emit addressChanged(control_->locationUrl());
    if (isErrorPage()) {
        // Returning here leaves the suspension from onBeforeNavigate in force, so no outline is
        // drawn on an error page.
        return;
    }
    site_.setDrawingSuspended(false);
    site_.clearHighlight();
    ensureSink();
    attachPicking();
}

void MfcieView::onNewWindowRequested() {
    QPointer<MfcieView> guard(this);
    control_->requestActiveLink([guard](const QString& link) {
        if (!guard || link.isEmpty()) {
            return;
        }
        // The link is the page's: it gets no more than the page could open.
        if (!linkMayReplacePage(QUrl(link), QUrl(guard->control_->locationUrl()))) {
            return;
        }
        guard->control_->navigate(link);
        emit guard->addressChanged(link);
    });
}

void MfcieView::documentMouseMove(const ElementOffsets& offsets) {
    // During a session the highlight stays as it was; only the branch below detaches the
    // behaviour, which then returns through attachPicking alone.
    if (sessionCurrent()) {
        return;
    }
    if (!sink_ || isErrorPage()) {
        site_.removeBehaviour();
        return;
    }
    // While drawing is suspended the rectangle is still stored, but the site does not paint it.
    site_.setHighlight(true, highlightRectangle(offsets));
}

void MfcieView::documentContextMenu() {
    // Recorded before the checks, so a second request while a menu is pending moves that menu
    // without opening another.
    menuPosition_ = QCursor::pos();
    if (!sink_ || isErrorPage() || sessionCurrent() || menuPending_) {
        return;
    }
    // The menu runs its own event loop: not from inside the page's call.
    menuPending_ = true;
    // Having the view as the timer's context cancels the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        menuPending_ = false;
        showCollectionMenu();
    });
}

void MfcieView::showCollectionMenu() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("collectionMenu"));
    for (const int id : COLLECTION_MENU) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(uiText(id))->setData(id);
    }
    QAction* chosen = menu.exec(menuPosition_);
    // Choosing an entry moved the pointer away, so it goes back to the point of the right click
    // before the command runs. This happens when the menu is dismissed too, where exec returns
    // null.
    restoreCursor();
    if (chosen != nullptr) {
        collectionCommand(chosen->data().toInt());
    }
}

void MfcieView::restoreCursor() {
    QCursor::setPos(menuPosition_);
}

void MfcieView::collectionCommand(int commandId) {
    if (commandId == ID_ELEMENT_PROPERTY) {
        elementProperty();
        return;
    }
    const int catchType = catchTypeForCommand(commandId);
    if (catchType < 0 || !site_.hasCurrentElement()) {
        return;
    }
    // Read before the request, so that the address and title belong to the page the command was
    // given on, even if another is loaded before the snapshot arrives.
    const QString url = control_->locationUrl();
    const QString title = control_->documentTitle();
    QPointer<MfcieView> guard(this);
    control_->requestElementSnapshot(
        [guard, catchType, url, title](std::optional<ElementSnapshot> snapshot) {
            if (guard && snapshot) {
                emit guard->catchElement(catchType, *snapshot, url, title);
            }
        });
}

// Needs a current element, like the catch commands, but shows the snapshot in a modal sheet and
// emits nothing.
void MfcieView::elementProperty() {
    if (!site_.hasCurrentElement()) {
        return;
    }
    QPointer<MfcieView> guard(this);
    control_->requestElementSnapshot([guard](std::optional<ElementSnapshot> snapshot) {
        if (!guard || !snapshot) {
            return;
        }
        ElementPropertySheet sheet(*snapshot, guard);
        sheet.exec();
        if (guard) {
            guard->restoreCursor();
        }
    });
}

void MfcieView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size can lay the page out afresh, and the stored body coordinates would then outline
    // the wrong place.
    site_.clearHighlight();
}

void MfcieView::back() {
    control_->goBack();
}

void MfcieView::forward() {
    control_->goForward();
}

void MfcieView::stop() {
    control_->stop();
}

void MfcieView::refresh() {
    control_->reload();
}

void MfcieView::home() {
    control_->goHome();
}

void MfcieView::search() {
    control_->goSearch();
}

void MfcieView::openFile() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(qtFileFilter(uiText(OPEN_FILE_FILTER)));
    // The emptiness test guards constFirst below, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    navigate(dialog.selectedFiles().constFirst());
}

void MfcieView::print() {
    control_->print();
}

void MfcieView::copy() {
    control_->copy();
}

void MfcieView::cut() {
    control_->cut();
}

void MfcieView::paste() {
    control_->paste();
}

void MfcieView::navigate(const QString& address) {
    control_->navigate(address);
}

void MfcieView::showOnlineTutorial(const QString& address) {
    // The settings are the copy made at construction, so later changes to the caller's object do
    // not show here.
    navigate(address.isEmpty() ? settings_.onlineTutorial : address);
}

} // namespace lumetta::ui

/*
 * Runs the browser control on a Qt WebEngine page with its own profile, view and web channel. Page
 * signals are turned into the control's events: an accepted navigation opens a load,
 * loadingChanged closes it through finishLoad, and announceDocument then reports the document and
 * its title. Picking goes through a bridge object and a script injected into the application
 * world, where the control's own queries run too. Answers from the page arrive later, so callbacks
 * check that the control still exists, and a load counter tells a current answer from an outdated
 * one.
 */
#include "browser/web_engine_control.h"

#include "browser/browser_page.h"
#include "browser/bundled_resources.h"
#include "browser/element_snapshot_reader.h"
#include "browser/navigation_error.h"
#include "browser/picking_bridge.h"

#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdlib>

namespace lumetta::ui {
namespace {

// Chromium's network error for a load that was given up.
constexpr int NET_ERROR_ABORTED = 3;

// The id under which the bridge is registered on the channel; the script side has to look it up by
// the same name.
const QString BRIDGE_NAME = QStringLiteral("lumettaPicking");

QString resourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Runs in the program's script world only; the code is fixed text.
const char* const SNAPSHOT_CALL =
    "typeof lumettaPicking === 'object' ? lumettaPicking.snapshot() : null";
// The tag name is lowercased because HTML documents report it in capitals and XHTML ones as
// written. The href of an SVG link is an object, not a string, so such a link gives an empty
// answer.
const char* const ACTIVE_LINK_CALL = "(function () {"
                                     "  var e = document.activeElement;"
                                     "  if (!e || e.nodeType !== 1) return '';"
                                     "  var tag = String(e.tagName).toLowerCase();"
                                     "  if (tag !== 'a' && tag !== 'area') return '';"
                                     "  return typeof e.href === 'string' ? e.href : '';"
                                     "})()";

const char* const CONTENT_TYPE_CALL = "document.contentType";

// document.contentType carries the bare type without parameters such as a charset, so the whole
// string can be compared.
bool isHtmlContentType(const QString& type) {
    return type.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("application/xhtml+xml"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Tries the trimmed address as a file first, then as something a user would type. Just an absolute
// path that exists counts as a file: a bare "notes.html" is read as a web address even if such a
// file lies in the current directory. Blank or unusable input gives an empty URL, which navigate
// ignores.
QUrl addressToUrl(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QFileInfo file(trimmed);
    if (file.isAbsolute() && file.exists()) {
        return QUrl::fromLocalFile(file.absoluteFilePath());
    }
    const QUrl url = QUrl::fromUserInput(trimmed);
    return url.isValid() ? url : QUrl();
}

WebEngineControl::WebEngineControl(BrowserSettings settings, QObject* parent)
    : WebBrowserControl(parent), settings_(std::move(settings)) {
    loadUiResources();
    profile_ = new QWebEngineProfile(this);
    // Downloads are cancelled as soon as they are requested.
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    page_ = new BrowserPage(profile_, this);
    // The view is made without a parent, because its place in the widget tree is up to the caller;
    // the destructor deletes it.
    view_ = new QWebEngineView();
    view_->setPage(page_);

    channel_ = new QWebChannel(this);
    auto* bridge = new PickingBridge(this);
    bridge_ = bridge;
    channel_->registerObject(BRIDGE_NAME, bridge);
    // The channel must be in the same script world as the picking script and the runJavaScript
    // calls below, or they would not see each other. The page's own scripts run in the main world
    // and get no channel from this.
    page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    installPickingScript();

    connect(bridge, &PickingBridge::pageMouseMove, this, &WebBrowserControl::documentMouseMove);
    connect(bridge, &PickingBridge::pageContextMenu, this, &WebBrowserControl::documentContextMenu);
    connect(bridge, &PickingBridge::pageMouseOut, this, &WebBrowserControl::documentMouseOut);

    connect(page_, &BrowserPage::navigationAccepted, this, &WebEngineControl::onNavigationAccepted);
    connect(page_, &QWebEnginePage::loadingChanged, this, &WebEngineControl::onLoadingChanged);
    // The end of a load is taken from loadingChanged, which tells why a load
    // failed (loadFinished comes before it, without the reason).
    connect(page_, &QWebEnginePage::titleChanged, this, &WebEngineControl::onTitleChanged);
    // No window is ever opened for the page: the request is left unanswered.
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest&) { emit newWindowRequested(); });
}

// The order matters. Disconnecting first keeps page signals from reaching a control that is being
// torn down. The view goes before the page it shows, and the page before its profile, since Qt
// requires a profile to outlive its pages. The printer is still set here if a print has not
// finished.
WebEngineControl::~WebEngineControl() {
    page_->disconnect(this);
    delete view_;
    delete page_;
    delete printer_;
    delete profile_;
}

void WebEngineControl::installPickingScript() {
    // The channel library comes first so that its definitions exist when picking.js runs. The line
    // break between them keeps a closing line comment in the library from swallowing the start of
    // picking.js.
    const QString source = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                           QStringLiteral("\n") +
                           resourceText(QStringLiteral(":/browser/picking.js"));
    QWebEngineScript script;
    script.setName(QStringLiteral("lumetta-picking"));
    script.setSourceCode(source);
    // At this point the document tree exists, though images and other parts may still be loading.
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page_->scripts().insert(script);
}

QWidget* WebEngineControl::widget() {
    return view_;
}

QWebEnginePage* WebEngineControl::page() const {
    return page_;
}

void WebEngineControl::navigate(const QString& address) {
    const QUrl url = addressToUrl(address);
    // A blank or unusable address leaves the shown page alone; the same holds for an empty home or
    // search page setting.
    if (url.isEmpty()) {
        return;
    }
    page_->load(url);
}

void WebEngineControl::goBack() {
    page_->triggerAction(QWebEnginePage::Back);
}

void WebEngineControl::goForward() {
    page_->triggerAction(QWebEnginePage::Forward);
}

void WebEngineControl::stop() {
    page_->triggerAction(QWebEnginePage::Stop);
}

void WebEngineControl::reload() {
    page_->triggerAction(QWebEnginePage::Reload);
}

void WebEngineControl::goHome() {
    navigate(settings_.homePage);
}

void WebEngineControl::goSearch() {
    navigate(settings_.searchPage);
}

void WebEngineControl::print() {
    if (printer_ != nullptr || !view_) {
        return; // one print at a time
    }
    // printer_ is set before the dialog runs its own event loop, so a second print request made
    // meanwhile is turned away by the check above.
    printer_ = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer_, view_);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer_;
        printer_ = nullptr;
        return;
    }
    // Printing goes on after this method returns, so the printer has to live until printFinished.
    // The connection fires once; otherwise old handlers would pile up with each print.
    connect(
        view_, &QWebEngineView::printFinished, this,
        [this] {
            delete printer_;
            printer_ = nullptr;
        },
        Qt::SingleShotConnection);
    view_->print(printer_);
}

void WebEngineControl::copy() {
    page_->triggerAction(QWebEnginePage::Copy);
}

void WebEngineControl::cut() {
    page_->triggerAction(QWebEnginePage::Cut);
}

void WebEngineControl::paste() {
    page_->triggerAction(QWebEnginePage::Paste);
}

QString WebEngineControl::locationUrl() const {
    return page_->url().toString();
}

QString WebEngineControl::documentTitle() const {
    return page_->title();
}

void WebEngineControl::setContextMenuCancelled(bool cancelled) {
    if (bridge_) {
        bridge_->setContextMenuCancelled(cancelled);
    }
}

void WebEngineControl::showOutline(const QRect& rectangle) {
    if (!bridge_) {
        return;
    }
    emit bridge_->outlineShown(QVariantMap{
        {QStringLiteral("left"), rectangle.left()},
        {QStringLiteral("top"), rectangle.top()},
        {QStringLiteral("width"), rectangle.width()},
        {QStringLiteral("height"), rectangle.height()},
    });
}

void WebEngineControl::hideOutline() {
    if (bridge_) {
        emit bridge_->outlineHidden();
    }
}

// Asks the picking script for its snapshot. If the script has not set up its object in this page,
// the call yields null and that goes through the same conversion. The guard drops an answer that
// comes after the control is gone.
void WebEngineControl::requestElementSnapshot(SnapshotCallback callback) {
    QPointer<WebEngineControl> guard(this);
    page_->runJavaScript(QString::fromLatin1(SNAPSHOT_CALL), QWebEngineScript::ApplicationWorld,
                         [guard, callback = std::move(callback)](const QVariant& result) {
                             if (guard) {
                                 callback(elementSnapshotFromVariant(result));
                             }
                         });
}

void WebEngineControl::requestActiveLink(LinkCallback callback) {
    QPointer<WebEngineControl> guard(this);
    page_->runJavaScript(QString::fromLatin1(ACTIVE_LINK_CALL), QWebEngineScript::ApplicationWorld,
                         [guard, callback = std::move(callback)](const QVariant& result) {
                             if (guard) {
                                 // A result that is not a string, as when the script could not
                                 // run, is passed on as "no link".
                                 callback(result.typeId() == QMetaType::QString ? result.toString()
                                                                                : QString());
                             }
                         });
}

// Opens a load. Raising the counter makes a pending content-type answer of the previous page
// outdated. Clearing the announced title lets the new page's title be told even when it equals the
// old one.
void WebEngineControl::onNavigationAccepted(const QUrl& url) {
    ++generation_;
    loading_ = true;
    announcedTitle_.clear();
    emit beforeNavigate(url);
}

// Turns the engine's load states into one finishLoad call per ended load. navigateError is emitted
// before it, which keeps the promised order of error, downloadComplete, documentComplete.
void WebEngineControl::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        finishLoad(true, false);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        finishLoad(false, true);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // An aborted load (stopped, or turned into a download) is no error:
        // the page shown stays.
        if (std::abs(info.errorCode()) == NET_ERROR_ABORTED) {
            finishLoad(false, true);
            return;
        }
        emit navigateError(info.url(), isNotFoundError(info.errorDomain(), info.errorCode()));
        finishLoad(false, false);
        return;
    }
}

// Closes a load. A real failure clears hasDocument_, while an aborted load keeps its value because
// the earlier page is still shown. After a success documentComplete has to wait for the content
// type, so that hasDocument_ is already right when listeners ask.
void WebEngineControl::finishLoad(bool ok, bool aborted) {
    loading_ = false;
    emit downloadComplete();
    // If this makes the counter 6 and a new navigation raises it to 7 before the answer comes, the
    // answer for 6 is dropped and that load gets no documentComplete.
    const quint64 generation = ++generation_;
    if (!ok) {
        if (!aborted) {
            hasDocument_ = false;
        }
        announceDocument();
        return;
    }
    // Only an HTML document counts as one: an image or a text file shown on
    // its own does not. The answer is dropped when another load came since.
    QPointer<WebEngineControl> guard(this);
    page_->runJavaScript(QString::fromLatin1(CONTENT_TYPE_CALL), QWebEngineScript::ApplicationWorld,
                         [guard, generation](const QVariant& result) {
                             if (!guard || guard->generation_ != generation) {
                                 return;
                             }
                             guard->hasDocument_ = isHtmlContentType(result.toString());
                             guard->announceDocument();
                         });
}

// Reports the document first, then its title if that has not been told yet. After a new navigation
// the announced title is empty, so a page without a title causes no titleChange.
void WebEngineControl::announceDocument() {
    emit documentComplete(page_->url());
    // Title changes during the load are told after the document.
    const QString title = page_->title();
    if (title != announcedTitle_) {
        announcedTitle_ = title;
        emit titleChange(title);
    }
}

// Titles that change while loading are passed over here, since announceDocument reads the current
// one at the end. Later changes, such as a script renaming the page, are told at once, and a
// repeated title is not.
void WebEngineControl::onTitleChanged(const QString& title) {
    if (loading_ || title == announcedTitle_) {
        return;
    }
    announcedTitle_ = title;
    emit titleChange(title);
}

} // namespace lumetta::ui

/*
 * Decides which navigations of the embedded browser go ahead, and answers the page's dialogs and
 * file choosers with a refusal.
 */
#include "browser/browser_page.h"

#include "browser/navigation_policy.h"

namespace lumetta::ui {

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Typed addresses, history steps and reloads count as the program's own; link clicks, form
    // submissions, redirects and the rest count as the page's.
    const bool byProgram = type == NavigationTypeTyped || type == NavigationTypeBackForward ||
                           type == NavigationTypeReload;
    const NavigationOrigin origin = byProgram ? NavigationOrigin::Program : NavigationOrigin::Page;
    if (!navigationAllowed(url, origin, this->url())) {
        return false;
    }
    // Redirects go through the policy check above like other requests, but are not announced.
    if (isMainFrame && type != NavigationTypeRedirect) {
        emit navigationAccepted(url);
    }
    return true;
}

QStringList BrowserPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    // An empty list means that no file was chosen.
    return {};
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                           const QString&) {}

} // namespace lumetta::ui

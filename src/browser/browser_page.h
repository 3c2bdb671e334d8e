// BrowserPage: the web page of the embedded browser, silent and careful.
//
// It shows no dialogs of its own (no script alert, confirm or prompt, no
// file chooser; certificate errors and log-in requests are left unanswered,
// which refuses them), keeps the page's console messages to itself, and
// refuses navigations the navigation policy forbids (a web page never opens
// a local file). Each main-frame navigation it lets through is announced by
// navigationAccepted before it starts.
#pragma once

#include <QWebEnginePage>

namespace lumetta::ui {

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent = nullptr);

signals:
    void navigationAccepted(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;
};

} // namespace lumetta::ui

// WebEngineControl: the embedded browser on Qt WebEngine.
//
// It owns a browser profile of its own (nothing kept on disk; every download
// a page starts is cancelled), the page, the view widget and the web
// channel over which the picking script (run in the program's own script
// world, together with qwebchannel.js, when each document is ready) talks to
// the program. The page's own scripts see neither the script nor the
// channel.
//
// The view widget may be put into a layout; it is deleted with the control,
// before the page and the profile, as Qt WebEngine requires.
#pragma once

#include "browser/browser_settings.h"
#include "browser/web_browser_control.h"

#include <QPointer>
#include <QWebEngineView>

class QPrinter;
class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace lumetta::ui {

class BrowserPage;
class PickingBridge;

class WebEngineControl : public WebBrowserControl {
    Q_OBJECT
public:
    explicit WebEngineControl(BrowserSettings settings, QObject* parent = nullptr);
    ~WebEngineControl() override;

    QWidget* widget() override;
    QWebEngineView* view() const { return view_; }
    QWebEnginePage* page() const;

    void navigate(const QString& address) override;
    void goBack() override;
    void goForward() override;
    void stop() override;
    void reload() override;
    void goHome() override;
    void goSearch() override;
    void print() override;
    void copy() override;
    void cut() override;
    void paste() override;

    bool hasDocument() const override { return hasDocument_; }
    QString locationUrl() const override;
    QString documentTitle() const override;

    void setContextMenuCancelled(bool cancelled) override;
    void showOutline(const QRect& rectangle) override;
    void hideOutline() override;
    void requestElementSnapshot(SnapshotCallback callback) override;
    void requestActiveLink(LinkCallback callback) override;

    const BrowserSettings& settings() const { return settings_; }

private:
    void installPickingScript();
    void onNavigationAccepted(const QUrl& url);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void finishLoad(bool ok, bool aborted);
    void announceDocument();
    void onTitleChanged(const QString& title);

    BrowserSettings settings_;
    QWebEngineProfile* profile_ = nullptr;
    BrowserPage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    QWebChannel* channel_ = nullptr;
    QPointer<PickingBridge> bridge_;
    QPrinter* printer_ = nullptr;
    bool hasDocument_ = false;
    bool loading_ = false;
    // Counts navigations and finished loads, to drop late answers.
    quint64 generation_ = 0;
    QString announcedTitle_;
};

// The URL `address` stands for: an existing local file, or what the user
// typed read as a URL. Empty when it is neither.
QUrl addressToUrl(const QString& address);

} // namespace lumetta::ui

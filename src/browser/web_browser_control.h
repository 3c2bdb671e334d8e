// WebBrowserControl: what the browser view and element picking ask of the
// embedded browser. WebEngineControl runs it on Qt WebEngine; tests of the
// picking logic use a fake.
//
// Navigation events come as signals, for each navigation in this order:
// beforeNavigate, (navigateError when it fails), downloadComplete,
// documentComplete, titleChange. newWindowRequested comes whenever the page
// asks for a window of its own, which the control never opens by itself.
//
// The document events (mouse move with the offsets of the element under the
// mouse, context-menu request, mouse out) come from a script that runs in a
// world of its own beside the page's scripts. The element under the mouse
// is kept on the page's side: requestElementSnapshot reads it there.
//
// Everything here runs on the user-interface thread. Answers that need the
// page (snapshot, active link) come back later through the callback, once
// and only while the control lives.
#pragma once

#include "browser/element_offsets.h"
#include "browser/element_snapshot.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace lumetta::ui {

class WebBrowserControl : public QObject {
    Q_OBJECT
public:
    using SnapshotCallback = std::function<void(std::optional<ElementSnapshot>)>;
    using LinkCallback = std::function<void(QString)>;

    explicit WebBrowserControl(QObject* parent = nullptr) : QObject(parent) {}
    ~WebBrowserControl() override = default;

    // The widget that shows the page.
    virtual QWidget* widget() = 0;

    // Loads a URL, or a local file when `address` is an existing path. This
    // is the program's own navigation: it may open local files.
    virtual void navigate(const QString& address) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual void goHome() = 0;
    virtual void goSearch() = 0;
    virtual void print() = 0;
    virtual void copy() = 0;
    virtual void cut() = 0;
    virtual void paste() = 0;

    // Whether an HTML document is shown: false when the last load failed,
    // nothing was loaded, or what was loaded is not HTML.
    virtual bool hasDocument() const = 0;
    virtual QString locationUrl() const = 0;
    virtual QString documentTitle() const = 0;

    // Whether the page's own context menu is cancelled (the program shows
    // its menu, or none, instead).
    virtual void setContextMenuCancelled(bool cancelled) = 0;
    // The outline drawn over the page, in the body's coordinates; hidden
    // by hideOutline.
    virtual void showOutline(const QRect& rectangle) = 0;
    virtual void hideOutline() = 0;

    // The element under the mouse when it last moved, read from the page
    // now; nothing when there is none or the page cannot answer.
    virtual void requestElementSnapshot(SnapshotCallback callback) = 0;
    // The URL of the document's active element when it is a link, else
    // empty.
    virtual void requestActiveLink(LinkCallback callback) = 0;

signals:
    void beforeNavigate(const QUrl& url);
    void navigateError(const QUrl& url, bool notFound);
    void downloadComplete();
    void documentComplete(const QUrl& url);
    void titleChange(const QString& title);
    void newWindowRequested();

    void documentMouseMove(const lumetta::ui::ElementOffsets& offsets);
    void documentContextMenu();
    void documentMouseOut();
};

} // namespace lumetta::ui

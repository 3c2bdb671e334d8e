// A browser control without a browser: tests set what the page is and
// fire its events by hand, and read back what the view asked of it.
#pragma once

#include "browser/web_browser_control.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace lumetta::ui::test {

class FakeBrowserControl : public WebBrowserControl {
public:
    QWidget* widget() override { return &widget_; }

    void navigate(const QString& address) override { navigated.push_back(address); }
    void goBack() override {}
    void goForward() override {}
    void stop() override {}
    void reload() override {}
    void goHome() override {}
    void goSearch() override {}
    void print() override {}
    void copy() override {}
    void cut() override {}
    void paste() override {}

    bool hasDocument() const override { return document; }
    QString locationUrl() const override { return url; }
    QString documentTitle() const override { return title; }

    void setContextMenuCancelled(bool cancelled) override { menuCancelled = cancelled; }
    void showOutline(const QRect& rectangle) override { outline = rectangle; }
    void hideOutline() override { outline.reset(); }
    void requestElementSnapshot(SnapshotCallback callback) override { callback(snapshot); }
    void requestActiveLink(LinkCallback callback) override { callback(activeLink); }

    // Fires a whole navigation to a document with `newTitle`.
    void load(const QString& newUrl, const QString& newTitle, bool ok = true) {
        emit beforeNavigate(QUrl(newUrl));
        url = newUrl;
        title = newTitle;
        document = ok;
        emit downloadComplete();
        emit documentComplete(QUrl(newUrl));
        emit titleChange(newTitle);
    }

    bool document = false;
    QString url;
    QString title;
    QString activeLink;
    std::optional<ElementSnapshot> snapshot;

    bool menuCancelled = false;
    std::optional<QRect> outline;
    std::vector<QString> navigated;

private:
    QWidget widget_;
};

} // namespace lumetta::ui::test

// MfcieView: the browser view in the main window's client area. It holds
// the browser control and its control site, keeps them in step with the
// browser's navigation events, and carries out element picking in
// collection mode: the event sink exists only in that mode, the element
// under the mouse is outlined, and a right click opens the collection menu
// (catch commands and Element Property).
//
// Events, in the browser's order:
// - before a navigation: the highlight is cleared and its drawing suspended;
// - a new window asked for: refused; when the document's active element is
//   a link, its URL is loaded here and shown in the address box;
// - download complete: the highlight is cleared;
// - document complete: the address box shows the URL; unless the page is an
//   error page, drawing is allowed again, the highlight cleared, the sink
//   made to match the work mode and picking attached to the document;
// - a "not found" navigation error suspends drawing;
// - title changes are ignored.
// Resizing clears the highlight.
//
// Picking is live only in collection mode, on a page that is not an error
// page, with drawing not suspended and no download session current (the
// function set by setSessionCurrent says). In auto mode the page's own
// context menu is shown; in collection mode it never is.
//
// User-interface thread only.
#pragma once

#include "browser/browser_settings.h"
#include "browser/element_offsets.h"
#include "browser/element_snapshot.h"
#include "browser/html_control_site.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>

namespace lumetta::ui {

class IEComCtrlSink;
class WebBrowserControl;

// The catch type of a catch command of the collection menu: 124 -> 0,
// 121 -> 1, 123 -> 2, 122 -> 3; -1 for any other id.
int catchTypeForCommand(int commandId);

class MfcieView : public QWidget {
    Q_OBJECT
public:
    // The commands of the collection menu.
    static constexpr int ID_CATCH_TEXT_AND_ALL_LINKS = 121;
    static constexpr int ID_CATCH_TEXT_AND_SOURCE_LINKS = 122;
    static constexpr int ID_CATCH_TEXT_AND_PAGE_LINKS = 123;
    static constexpr int ID_CATCH_ONLY_TEXT = 124;
    static constexpr int ID_ELEMENT_PROPERTY = 125;

    static constexpr int WORK_MODE_COLLECTION = 0;
    static constexpr int WORK_MODE_AUTO = 1;

    // A view on Qt WebEngine.
    explicit MfcieView(const BrowserSettings& settings, QWidget* parent = nullptr);
    // A view on the given control (tests use a fake).
    MfcieView(std::unique_ptr<WebBrowserControl> control, const BrowserSettings& settings,
              QWidget* parent = nullptr);
    ~MfcieView() override;

    WebBrowserControl& control() { return *control_; }
    HtmlControlSite& controlSite() { return site_; }
    IEComCtrlSink* sink() const { return sink_.get(); }

    // 0 collection mode, 1 auto mode: creates or destroys the sink and
    // attaches picking to the page already shown.
    void setWorkMode(int mode);
    int workMode() const { return workMode_; }

    // Says whether a download session is current; none set means never.
    void setSessionCurrent(std::function<bool()> sessionCurrent);
    bool sessionCurrent() const;

    bool isErrorPage() const;
    QString locationUrl() const;

    // From the event sink.
    void documentMouseMove(const ElementOffsets& offsets);
    void documentContextMenu();

public slots:
    void back();
    void forward();
    void stop();
    void refresh();
    void home();
    void search();
    void openFile();
    void print();
    void copy();
    void cut();
    void paste();
    void navigate(const QString& address);
    // An empty address takes the online tutorial of the settings.
    void showOnlineTutorial(const QString& address = QString());
    // A command of the collection menu (121 to 125).
    void collectionCommand(int commandId);
    void elementProperty();

signals:
    // The address box is to show `url`.
    void addressChanged(const QString& url);
    void catchElement(int catchType, const lumetta::ui::ElementSnapshot& snapshot,
                      const QString& documentUrl, const QString& documentTitle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onBeforeNavigate();
    void onNavigateError(bool notFound);
    void onDownloadComplete();
    void onDocumentComplete();
    void onNewWindowRequested();
    // Brings the sink in line with the work mode.
    void ensureSink();
    // Connects the sink (if any) to the shown document and attaches the
    // outline behaviour; without a sink, removes the behaviour.
    void attachPicking();
    void showCollectionMenu();
    void restoreCursor();

    BrowserSettings settings_;
    std::unique_ptr<WebBrowserControl> control_;
    HtmlControlSite site_;
    std::unique_ptr<IEComCtrlSink> sink_;
    int workMode_ = WORK_MODE_AUTO;
    std::function<bool()> sessionCurrent_;
    QPoint menuPosition_;
    bool menuPending_ = false;
};

} // namespace lumetta::ui

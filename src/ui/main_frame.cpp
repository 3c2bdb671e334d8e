/*
 * Builds the main window and carries its commands to the browser, the collection, the option
 * dialogs and the download sessions. Menu items, toolbar buttons and shortcuts share one QAction
 * per id, and a trigger goes through onCommand(), which applies the same enabling rule as
 * updateCommands(). The download routes meet in launch(), which clears the old sessions before it
 * starts a new one. The current session of sessions_ steers the grid, the tree and the control
 * strip. Waits for session threads are wrapped in a SentCallGate::UiWait, since those threads may
 * be waiting for this one.
 */
#include "ui/main_frame.h"

#include "browser/anchors_bar_content.h"
#include "browser/browser_settings.h"
#include "browser/history_combo_box.h"
#include "browser/mfcie_view.h"
#include "browser/pad_frame.h"
#include "browser/sim_ie_bar.h"
#include "browser/string_table.h"
#include "ui/about_dialog.h"
#include "ui/auto_download_dialog.h"
#include "ui/collection_download_dialog.h"
#include "ui/command_ids.h"
#include "ui/conversion_log_dialog.h"
#include "ui/countdown_dialog.h"
#include "ui/dock_bar.h"
#include "ui/download_options_page.h"
#include "ui/file_types_page.h"
#include "ui/general_options_page.h"
#include "ui/icons.h"
#include "ui/keyboard_indicators.h"
#include "ui/new_download_wizard.h"
#include "ui/options_sheet.h"
#include "ui/options_wizard_page.h"
#include "ui/output_bar_height.h"
#include "ui/page_selection_dialog.h"
#include "ui/product_links.h"
#include "ui/progress_grid_model.h"
#include "ui/progress_grid_view.h"
#include "ui/recent_download_dialog.h"
#include "ui/task_control_strip.h"
#include "ui/tutorial_player.h"
#include "ui/work_mode_selector.h"
#include "ui/workspace_bar.h"
#include "ui/workspace_tree.h"

#include "book/collection/collection_pages.h"
#include "engine/download_target.h"
#include "engine/url_record.h"
#include "html/folder_paths.h"
#include "job/download_history.h"
#include "job/job_path.h"
#include "job/system_options.h"
#include "platform/executable_folder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

// How often the commands' looks are brought up to date.
constexpr int IDLE_UPDATE_MS = 200;
// The pause of Session Refresh between pausing and resuming.
constexpr int SESSION_REFRESH_PAUSE_MS = 200;

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    // A value that matches no case gives a box without an icon.
    return QMessageBox::NoIcon;
}

} // namespace

// The order of the steps matters. createMenus() and createToolBar() look up actions that
// createActions() has registered, createBars() needs the grid model, and the connections to the
// view need the collection_ that createBars() makes. updateCommands() comes last because it reads
// the bars, the mode selector and the control strip.
MainFrame::MainFrame(DownloadOptions& download, SystemOptions& system, Profile& profile,
                     QWidget* parent)
    : QMainWindow(parent), download_(download), system_(system), profile_(profile), gate_(this),
      host_(gate_, *this), opener_([](const QString& target) {
          const QUrl url =
              target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
          QDesktopServices::openUrl(url);
      }) {
    setWindowTitle(uiText(u"APP_TITLE"));
    setWindowIcon(appIcon());
    gridModel_ = new ProgressGridModel(gate_, this);
    // Given as a function, not a value, because the answer changes whenever a session starts, ends
    // or is cancelled. The view gets the same kind of check below.
    gridModel_->setSessionCheck([this] { return sessions_.current() != nullptr; });
    host_.setProgressGrid(gridModel_);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createBars();

    padFrame_ = new PadFrame(profile_, defaultBrowserSettings(), this);
    padFrame_->setObjectName(QStringLiteral("PadFrame"));
    setCentralWidget(padFrame_);
    MfcieView* view = padFrame_->view();
    view->setSessionCurrent([this] { return sessions_.current() != nullptr; });
    view->setWorkMode(system_.APP_WORK_MODE);
    connect(view, &MfcieView::catchElement, collection_, &AnchorsBarContent::catchElement);
    connect(collection_, &AnchorsBarContent::navigateRequested, view, &MfcieView::navigate);

    // This is the one place that passes a change of the current session on to the tree and the
    // strip, so code that calls setCurrent() does not update them itself. Both receive null when
    // no session is current.
    connect(&sessions_, &SessionList::currentChanged, this, [this](DesktopSession* current) {
        TWebSession* session = current != nullptr ? &current->session() : nullptr;
        workspaceTree()->setCurrentSession(session);
        taskControlStrip()->setCurrentSession(session);
        updateCommands();
    });
    // Polling catches changes that do not pass through onCommand(), such as a bar hidden with its
    // own close button.
    idleTimer_ = new QTimer(this);
    connect(idleTimer_, &QTimer::timeout, this, &MainFrame::updateCommands);
    idleTimer_->start(IDLE_UPDATE_MS);
    updateCommands();
}

MainFrame::~MainFrame() {
    // The sessions' threads call into the gate: they end first.
    idleTimer_->stop();
    {
        // The block ends the wait before the gate is closed. Each session is told to stop while
        // its object still exists; the objects themselves are destroyed by clear(), after the gate
        // has closed.
        SentCallGate::UiWait wait(gate_);
        for (const auto& session : sessions_.sessions()) {
            session->session().stopAll();
        }
    }
    gate_.close();
    sessions_.clear();
}

// Makes the single QAction of a command and files it in actions_ under its id, where action(), the
// menus, the toolbar and updateCommands() find it. The id must be unique, since a second insert
// would replace the first entry.
QAction* MainFrame::addCommand(int id, const QString& caption, const QList<QKeySequence>& keys) {
    // The caption carries its key after a tab, as menus show it; the key
    // itself is set on the action.
    auto* action = new QAction(caption.section(u'\t', 0, 0), this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    const QString prompt = uiText(id);
    // A text that starts with "[" is not used as a prompt. Such a command keeps an empty status
    // tip and Qt's default tool tip, which is made from the action's text.
    if (!prompt.startsWith(u'[')) {
        action->setStatusTip(commandPrompt(id));
        action->setToolTip(commandTip(id));
    }
    // Qt emits triggered when the user activates the action, not on setChecked(). That is why
    // updateCommands() can set check marks without running the command and toggling a bar.
    connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    // Attaching the action to the window keeps its shortcut working when no menu or toolbar shows
    // it, as with Ctrl+Insert for ID_EDIT_COPY.
    addAction(action);
    actions_.insert(id, action);
    return action;
}

void MainFrame::createActions() {
    // Builds the key of the string table from the number: an id of 100 would look up
    // "CAPTION_100".
    auto caption = [](int id) { return uiText(QStringLiteral("CAPTION_%1").arg(id)); };
    using namespace cmd;
    addCommand(ID_NEW_DOWNLOAD, caption(ID_NEW_DOWNLOAD), {QKeySequence(Qt::CTRL | Qt::Key_N)});
    addCommand(ID_RECENT_DOWNLOAD, caption(ID_RECENT_DOWNLOAD),
               {QKeySequence(Qt::CTRL | Qt::Key_R)});
    addCommand(ID_APP_EXIT, caption(ID_APP_EXIT));
    addCommand(ID_GENERAL_OPTIONS, caption(ID_GENERAL_OPTIONS));
    addCommand(ID_DOWNLOAD_OPTIONS, caption(ID_DOWNLOAD_OPTIONS));
    for (int id : {ID_VIEW_PROJECT_BAR, ID_VIEW_OUTPUT_BAR, ID_VIEW_ANCHOR_BAR}) {
        // The check marks follow the frame's state, which updateCommands() applies, so the mark Qt
        // flips on a click is only provisional.
        addCommand(id, caption(id))->setCheckable(true);
    }
    addCommand(ID_BROWSER_BACK, caption(ID_BROWSER_BACK), {QKeySequence(Qt::ALT | Qt::Key_Left)});
    addCommand(ID_BROWSER_FORWARD, caption(ID_BROWSER_FORWARD),
               {QKeySequence(Qt::ALT | Qt::Key_Right)});
    addCommand(ID_BROWSER_STOP, caption(ID_BROWSER_STOP), {QKeySequence(Qt::Key_Escape)});
    addCommand(ID_BROWSER_REFRESH, caption(ID_BROWSER_REFRESH), {QKeySequence(Qt::Key_F5)});
    addCommand(ID_BROWSER_HOME, caption(ID_BROWSER_HOME));
    addCommand(ID_BROWSER_SEARCH, caption(ID_BROWSER_SEARCH));
    addCommand(ID_HELP_TOPICS, caption(ID_HELP_TOPICS));
    addCommand(ID_HELP_TUTORIAL, caption(ID_HELP_TUTORIAL));
    addCommand(ID_CHECK_UPDATES, caption(ID_CHECK_UPDATES));
    addCommand(ID_APP_ABOUT, caption(ID_APP_ABOUT));
    addCommand(ID_ONLINE_TUTORIAL, QString());
    addCommand(ID_SESSION_REFRESH, QString());
    addCommand(ID_FILE_OPEN, QString(), {QKeySequence(Qt::CTRL | Qt::Key_O)});
    addCommand(ID_FILE_PRINT, QString(), {QKeySequence(Qt::CTRL | Qt::Key_P)});
    addCommand(ID_EDIT_COPY, QString(), {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    addCommand(ID_EDIT_CUT, QString(),
               {QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_X)});
    addCommand(ID_EDIT_PASTE, QString(), {QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    addCommand(ID_COLLECTION_CUT, QString(), {QKeySequence(Qt::Key_Delete)});
    // In the key table, but nothing handles them.
    addCommand(ID_EDIT_UNDO, QString(), {QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    addCommand(ID_FILE_SAVE, QString(), {QKeySequence(Qt::CTRL | Qt::Key_S)});
    addCommand(ID_NEXT_PANE, QString(), {QKeySequence(Qt::Key_F6)});
    addCommand(ID_PREV_PANE, QString(), {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
}

void MainFrame::createMenus() {
    using namespace cmd;
    QMenu* start = menuBar()->addMenu(uiText(u"MENU_START"));
    start->addAction(action(ID_NEW_DOWNLOAD));
    start->addAction(action(ID_RECENT_DOWNLOAD));
    start->addSeparator();
    start->addAction(action(ID_APP_EXIT));
    QMenu* options = menuBar()->addMenu(uiText(u"MENU_OPTIONS"));
    // Kept because runAutoDialog() and runCollectionDialog() hand this same popup to their
    // dialogs, so commands chosen there go through the same actions.
    optionsMenu_ = options;
    options->addAction(action(ID_GENERAL_OPTIONS));
    options->addAction(action(ID_DOWNLOAD_OPTIONS));
    QMenu* view = menuBar()->addMenu(uiText(u"MENU_VIEW"));
    view->addAction(action(ID_VIEW_PROJECT_BAR));
    view->addAction(action(ID_VIEW_OUTPUT_BAR));
    view->addAction(action(ID_VIEW_ANCHOR_BAR));
    QMenu* browser = menuBar()->addMenu(uiText(u"MENU_BROWSER"));
    for (int id : {ID_BROWSER_BACK, ID_BROWSER_FORWARD, ID_BROWSER_STOP, ID_BROWSER_REFRESH,
                   ID_BROWSER_HOME, ID_BROWSER_SEARCH}) {
        browser->addAction(action(id));
    }
    QMenu* help = menuBar()->addMenu(uiText(u"MENU_HELP"));
    for (int id : {ID_HELP_TOPICS, ID_HELP_TUTORIAL, ID_CHECK_UPDATES, ID_APP_ABOUT}) {
        help->addAction(action(id));
    }
    // Menus show the status prompt of the item under the mouse.
    for (QMenu* menu : {start, options, view, browser, help}) {
        menu->setToolTipsVisible(false);
    }
}

void MainFrame::createToolBar() {
    using namespace cmd;
    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setMovable(false);
    bar->setIconSize(TOOLBAR_IMAGE_SIZE);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::pair<int, ToolbarImage> buttons[] = {
        {ID_NEW_DOWNLOAD, ToolbarImage::NewDownload},
        {ID_RECENT_DOWNLOAD, ToolbarImage::RecentDownload},
        {ID_GENERAL_OPTIONS, ToolbarImage::GeneralOptions},
        {ID_DOWNLOAD_OPTIONS, ToolbarImage::DownloadOptions},
        {ID_ONLINE_TUTORIAL, ToolbarImage::OnlineTutorial},
        {ID_SESSION_REFRESH, ToolbarImage::SessionRefresh},
    };
    for (const auto& [id, image] : buttons) {
        QAction* command = action(id);
        command->setIcon(toolbarIcon(image));
        // ID_ONLINE_TUTORIAL and ID_SESSION_REFRESH were registered without a caption, so they
        // take their text from the tip. Commands that have a caption keep it, because the menus
        // show the same action.
        if (command->text().isEmpty()) {
            command->setText(commandTip(id).trimmed());
        }
        bar->addAction(command);
    }
    workModeSelector_ = new WorkModeSelector(system_.APP_WORK_MODE, bar);
    bar->addWidget(workModeSelector_);
    connect(workModeSelector_, &WorkModeSelector::modePicked, this, &MainFrame::pickWorkMode);
}

void MainFrame::createStatusBar() {
    message_ = new QLabel(uiText(u"READY"), this);
    message_->setObjectName(QStringLiteral("messagePane"));
    // The stretch of 1 gives the message pane the free width. The indicators are added as a
    // permanent widget, which Qt keeps at the right and does not cover with temporary messages.
    statusBar()->addWidget(message_, 1);
    statusBar()->addPermanentWidget(new KeyboardIndicators(this));
}

void MainFrame::createBars() {
    projectBar_ = new DockBar(uiText(u"BAR_PROJECT"), cmd::ID_PROJECT_BAR, QSize(150, 200),
                              Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea, this);
    outputBar_ = new DockBar(uiText(u"BAR_OUTPUT"), cmd::ID_OUTPUT_BAR, QSize(120, 100),
                             Qt::BottomDockWidgetArea, this);
    collectionBar_ = new DockBar(uiText(u"BAR_COLLECTION"), cmd::ID_COLLECTION_BAR, QSize(250, 200),
                                 Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea, this);
    workspace_ = new WorkspaceBar(projectBar_);
    projectBar_->setContent(workspace_);
    workspace_->followDock(projectBar_);
    gridView_ = new ProgressGridView(*gridModel_, outputBar_);
    outputBar_->setContent(gridView_);
    connect(workspaceTree(), &WorkspaceTree::sessionPicked, this, &MainFrame::pickSession);
    // Pause and resume act straight on the session the strip hands over. Cancel takes the longer
    // way through cancelCurrentSession(), because it has to ask first and then update the tree,
    // the list and the grid.
    connect(taskControlStrip(), &TaskControlStrip::resumeRequested, this,
            [](TWebSession* session) { session->resumeAll(); });
    connect(taskControlStrip(), &TaskControlStrip::suspendRequested, this,
            [](TWebSession* session) { session->pauseAll(); });
    connect(taskControlStrip(), &TaskControlStrip::cancelRequested, this,
            [this] { cancelCurrentSession(); });
    connect(gridView_, &ProgressGridView::rowCommand, this, &MainFrame::rowCommand);

    collection_ = new AnchorsBarContent(collectionBar_);
    collectionBar_->setContent(collection_);

    addDockWidget(Qt::LeftDockWidgetArea, projectBar_);
    addDockWidget(Qt::BottomDockWidgetArea, outputBar_);
    addDockWidget(Qt::RightDockWidgetArea, collectionBar_);
    // resizeDocks() works on bars that are already docked, so it follows the addDockWidget()
    // calls. The widths are those given to the bars at construction, while the output bar's height
    // depends on the thread setting.
    resizeDocks({projectBar_, collectionBar_}, {150, 250}, Qt::Horizontal);
    resizeDocks({outputBar_}, {outputBarHeight(system_.THREAD_NUM)}, Qt::Vertical);
    // The collection bar starts out visible in collection mode (0) only; pickWorkMode() applies
    // the same rule on later changes.
    collectionBar_->setVisible(system_.APP_WORK_MODE == 0);
}

// Gathers what the command rules depend on. It is built anew on each call and nothing is cached,
// so a decision rests on the state at that moment.
FrameState MainFrame::frameState() const {
    FrameState state;
    state.hasCurrentSession = sessions_.current() != nullptr;
    state.collectionMode = system_.APP_WORK_MODE == 0;
    // isVisible() is also false while the frame itself is not shown. The first updateCommands(),
    // run from the constructor, therefore sees the bars as hidden, and a later tick of the timer
    // puts the check marks right.
    state.projectBarVisible = projectBar_->isVisible();
    state.outputBarVisible = outputBar_->isVisible();
    state.collectionBarVisible = collectionBar_->isVisible();
    return state;
}

// Brings the commands' looks in line with one snapshot of the frame, so they cannot disagree with
// each other. It may be called at any time after construction and as often as needed: it sets
// looks and runs no command.
void MainFrame::updateCommands() {
    const FrameState state = frameState();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        it.value()->setEnabled(commandEnabled(it.key(), state));
        if (it.value()->isCheckable()) {
            it.value()->setChecked(commandChecked(it.key(), state));
        }
    }
    // The mode list is a widget and not an entry of actions_, so the loop above does not reach it;
    // it has an id of its own in the enabling rules.
    workModeSelector_->setEnabled(commandEnabled(cmd::ID_WORK_MODE_LIST, state));
    DesktopSession* current = sessions_.current();
    taskControlStrip()->refreshLooks(current != nullptr ? &current->session() : nullptr);
}

// Usable only once createBars() has made workspace_; the same holds for taskControlStrip().
WorkspaceTree* MainFrame::workspaceTree() const {
    return workspace_->tree();
}

TaskControlStrip* MainFrame::taskControlStrip() const {
    return workspace_->strip();
}

// The single entry for commands from menus, toolbar and keys. The enabling rule is evaluated again
// here because the looks can lag behind by up to one timer interval (200 ms): a session may have
// started or ended since the last tick. An id without a case falls through to default and has no
// effect.
void MainFrame::onCommand(int id) {
    using namespace cmd;
    // A command that is grey does nothing, even when its key is pressed.
    if (!commandEnabled(id, frameState())) {
        return;
    }
    switch (id) {
    case ID_NEW_DOWNLOAD:
        newDownload();
        break;
    case ID_APP_EXIT:
        // Goes through closeEvent(), so the user can still refuse and keep the program open.
        close();
        break;
    case ID_VIEW_PROJECT_BAR:
        projectBar_->toggle();
        break;
    case ID_VIEW_OUTPUT_BAR:
        outputBar_->toggle();
        break;
    case ID_VIEW_ANCHOR_BAR:
        collectionBar_->toggle();
        break;
    case ID_GENERAL_OPTIONS: {
        auto sheet = OptionsSheet::general(system_, sessions_.current() != nullptr, this);
        // Connected before exec(), which returns only after the sheet has closed; a connection
        // made later would miss the signal.
        connect(sheet->generalPage(), &GeneralOptionsPage::threadCountChanged, this,
                &MainFrame::followThreadCount);
        sheet->exec();
        break;
    }
    case ID_DOWNLOAD_OPTIONS:
        OptionsSheet::download(download_, system_, this)->exec();
        break;
    case ID_RECENT_DOWNLOAD:
        RecentDownloadDialog(DownloadHistory::instance(), this).exec();
        break;
    case ID_HELP_TUTORIAL:
        TutorialPlayer(2, this).exec();
        break;
    case ID_CHECK_UPDATES:
        opener_(ProductLinks::fromProfile(profile_).webPageUrl().toString());
        break;
    case ID_APP_ABOUT:
        AboutDialog(ProductLinks::fromProfile(profile_), this).exec();
        break;
    case ID_ONLINE_TUTORIAL:
        // An empty address shows the tutorial pages installed beside the
        // program.
        browserView()->showOnlineTutorial(
            ProductLinks::fromProfile(profile_).onlineTutorialUrl().toString());
        break;
    case ID_BROWSER_BACK:
        browserView()->back();
        break;
    case ID_BROWSER_FORWARD:
        browserView()->forward();
        break;
    case ID_BROWSER_STOP:
        browserView()->stop();
        break;
    case ID_BROWSER_REFRESH:
        browserView()->refresh();
        break;
    case ID_BROWSER_HOME:
        browserView()->home();
        break;
    case ID_BROWSER_SEARCH:
        browserView()->search();
        break;
    case ID_FILE_OPEN:
        browserView()->openFile();
        break;
    case ID_FILE_PRINT:
        browserView()->print();
        break;
    case ID_EDIT_COPY:
        browserView()->copy();
        break;
    case ID_EDIT_CUT:
        browserView()->cut();
        break;
    case ID_EDIT_PASTE:
        browserView()->paste();
        break;
    case ID_COLLECTION_CUT:
        collection_->cut();
        break;
    case ID_HELP_TOPICS:
        // A missing book or no opener: nothing is reported.
        opener_(QString::fromStdString(executableFolder()) + QStringLiteral("/topics.chm"));
        break;
    case ID_SESSION_REFRESH:
        sessionRefresh();
        break;
    default:
        break;
    }
    // Refreshes the looks at once instead of at the next tick. For the checkable bar commands this
    // also replaces the mark Qt flipped on the click by one taken from the bar's real visibility.
    updateCommands();
}

// Applies a mode to the options record, the collection bar and the browser view together. The
// toolbar list and the wizard's modeChanged hook both come here, so a new place that depends on
// the mode should be served here too.
void MainFrame::pickWorkMode(int mode) {
    system_.APP_WORK_MODE = mode;
    collectionBar_->setVisible(mode == 0);
    // The picking on the page shown follows the mode.
    browserView()->setWorkMode(mode);
    // Takes the keyboard focus off the mode list, so the keys pressed next go to the page.
    browserView()->setFocus();
    updateCommands();
}

void MainFrame::newDownload() {
    // Every route starts with no collection pages written.
    ClearCollectionOutput();
    // The wizard setting goes before the mode list: with USE_WARZARD at 1 the list's mode is not
    // looked at here, and the wizard reports its own choice through modeChanged.
    if (system_.USE_WARZARD == 1) {
        runWizard();
        return;
    }
    if (workModeSelector_->mode() == 1) {
        // The mode is stored before the dialog opens, so code that reads APP_WORK_MODE during the
        // dialog sees the route being taken. A list mode other than 1 ends up stored as 0 below.
        system_.APP_WORK_MODE = 1;
        runAutoDialog();
        return;
    }
    system_.APP_WORK_MODE = 0;
    runCollectionDialog();
}

void MainFrame::runAutoDialog() {
    AutoDownloadDialog dialog(
        profile_, optionsMenu_, addressText(),
        [this](const std::string& url, const std::string& jobPath) {
            return startAutoDownload(url, jobPath);
        },
        this);
    dialog.exec();
}

void MainFrame::runCollectionDialog() {
    CollectionDownloadDialog dialog(
        download_, collection_->pageCount(), optionsMenu_,
        [this](const std::string& jobPath) { return startCollectionDownload(jobPath); }, this);
    dialog.exec();
}

void MainFrame::runWizard() {
    NewDownloadPage::Hooks hooks;
    hooks.modeChanged = [this](int mode) {
        // The list is moved as well as the mode applied, so the toolbar agrees with the choice
        // made in the wizard.
        workModeSelector_->list()->setCurrentIndex(mode);
        pickWorkMode(mode);
    };
    auto* first = new NewDownloadPage(system_, profile_, collectedUrls(), addressText(), hooks);
    auto* general = new GeneralOptionsPage(system_, sessions_.current() != nullptr);
    // The wizard can change the thread count before its download starts, so this page needs the
    // same connection as the options sheet.
    connect(general, &GeneralOptionsPage::threadCountChanged, this, &MainFrame::followThreadCount);
    auto* download = new DownloadOptionsPage(download_, system_);
    NewDownloadWizard wizard(
        system_, first,
        {new OptionsWizardPage(general), new OptionsWizardPage(download),
         new OptionsWizardPage(new FileTypesPage(download_, true))},
        [this](int mode, const std::string& url, const std::string& jobPath) {
            // Mode 1 uses the URL and the job path. For another mode the URL is ignored, since the
            // collection supplies the addresses.
            return mode == 1 ? startAutoDownload(url, jobPath) : startCollectionDownload(jobPath);
        },
        this);
    // The phrase box of the download page starts from the project's URL,
    // which the first page has kept once the wizard has left it (before the
    // download page first opens).
    connect(&wizard, &QWizard::currentIdChanged, this, [&wizard, first, download] {
        // The signal also fires when the first page itself is shown, at which point its URL is not
        // settled yet; the test leaves that case out.
        if (wizard.currentPage() != first) {
            download->setWizardPhrase(QString::fromStdString(first->rootUrl()));
        }
    });
    wizard.exec();
}

bool MainFrame::startAutoDownload(const std::string& rootUrl, const std::string& jobPath) {
    // Capturing the arguments by reference is sound because launch() calls the function before it
    // returns and does not keep it.
    return launch(jobPath, [this, &rootUrl, &jobPath](DesktopSession& session) {
        return session.start(rootUrl, jobPath, workerThreadCount(system_));
    });
}

bool MainFrame::startCollectionDownload(const std::string& jobPath) {
    // An empty collection is refused before launch() is reached, so sessions that exist already
    // stay untouched.
    if (collection_->pageCount() == 0) {
        showMessage(uiText(136).toStdString(), MessageIcon::Exclamation);
        return false;
    }
    // The caught pages are written into the source folder before the
    // session that fetches their links exists.
    const std::string folder = FolderOfPath(jobPath) + "/";
    // Both write calls take the same outline, so the index and the pages describe the same state
    // of the collection.
    const CollectionOutline outline = collection_->outline();
    WriteCollectionIndex(outline, folder);
    WriteCollection(outline, folder, download_, system_, sessions_.current() != nullptr);
    return launch(jobPath, [this, &jobPath](DesktopSession& session) {
        // CollectedPageLinks() is read inside the callback, after WriteCollection() has run, so
        // that the links of the pages just written are handed to the session.
        return session.startCollection(collection_->pageUrlList(), collection_->linkList(),
                                       CollectedPageLinks(), jobPath, workerThreadCount(system_));
    });
}

// Replaces the existing sessions by one new session, which `start` sets going. The old ones are
// destroyed first, so a new download into the same project does not meet the lock of its own
// predecessor. On failure the user gets a message, false is returned and the frame is left without
// a session, because the old ones are already gone.
bool MainFrame::launch(const std::string& jobPath,
                       const std::function<DesktopSession::StartResult(DesktopSession&)>& start) {
    if (DesktopSession* current = sessions_.current()) {
        // Progress is switched off before the grid is cleared, so the outgoing session does not go
        // on filling the rows.
        current->session().disableProgress();
    }
    clearGrid();
    {
        SentCallGate::UiWait wait(gate_);
        sessions_.clear();
    }
    // Owned locally until it has started. The early returns below destroy it, and only a started
    // session is moved into sessions_.
    auto session = std::make_unique<DesktopSession>(&host_);
    const DesktopSession::StartResult result = start(*session);
    if (result == DesktopSession::StartResult::ProjectBusy) {
        // The holder's name is read from the failed session, which exists until this function
        // returns; "unknown" is shown when the name is empty.
        showMessage(
            "Another run is working on this project (" +
                (session->lockHolder().empty() ? std::string("unknown") : session->lockHolder()) +
                "): " + jobPath,
            MessageIcon::Exclamation);
        return false;
    }
    if (result == DesktopSession::StartResult::NoThread) {
        showMessage("The download could not start a thread.", MessageIcon::Error);
        return false;
    }
    // `session` is empty after the move, so the steps below use the reference that add() returns.
    DesktopSession& started = sessions_.add(std::move(session));
    // start() leaves the session paused. Progress is switched on before resumeAll(), so the
    // workers' first reports already find it enabled.
    started.session().enableProgress();
    started.session().resumeAll();
    sessions_.setCurrent(&started);
    workspaceTree()->addSessionItem(&started.session(), started.projectName());
    return true;
}

MfcieView* MainFrame::browserView() const {
    return padFrame_->view();
}

QString MainFrame::addressText() const {
    return padFrame_->bar()->addressBox()->currentText().trimmed();
}

QStringList MainFrame::collectedUrls() const {
    // The pages, then the links, each without its depth byte.
    QStringList urls;
    for (const std::string& url : collection_->pageUrlList()) {
        urls << QString::fromStdString(url);
    }
    for (const std::string& line : collection_->linkList()) {
        urls << QString::fromStdString(parseUrlLine(line).text);
    }
    return urls;
}

void MainFrame::sessionRefresh() {
    DesktopSession* current = sessions_.current();
    if (current == nullptr) {
        return;
    }
    current->session().pauseAll();
    // Kept across the delay as a bare pointer. Another download may destroy the session within
    // those 200 ms, so the pointer serves only as a key for find() until the session is known to
    // exist.
    TWebSession* session = &current->session();
    // With `this` as context, Qt drops the call if the frame is destroyed first. The session that
    // was paused is the one resumed, even if another has become current meanwhile.
    QTimer::singleShot(SESSION_REFRESH_PAUSE_MS, this, [this, session] {
        // Only when the session is still one of this run's.
        if (sessions_.find(session) != nullptr) {
            session->resumeAll();
        }
    });
}

void MainFrame::clearGrid() {
    gridModel_->clearRows();
    gridModel_->drain();
}

void MainFrame::followThreadCount(int count) {
    // Only while no session is current: a running session keeps its rows.
    if (sessions_.current() != nullptr) {
        return;
    }
    // Two measures meet here: `count` is the number of workers and thus of rows, while
    // outputBarHeight() takes the stored THREAD_NUM, which is an index into the list of thread
    // counts.
    gridModel_->setRows(count);
    resizeDocks({outputBar_}, {outputBarHeight(system_.THREAD_NUM)}, Qt::Vertical);
}

// Makes the session picked in the tree the current one. A pointer that sessions_ does not know, or
// the session that is already current, changes nothing.
void MainFrame::pickSession(TWebSession* session) {
    DesktopSession* picked = sessions_.find(session);
    if (picked == nullptr || picked == sessions_.current()) {
        return;
    }
    if (DesktopSession* current = sessions_.current()) {
        clearGrid();
        // The old session's progress goes off before the new one's goes on, so the two do not
        // write to the same rows. The grid then gets one row for each configured worker.
        current->session().disableProgress();
        gridModel_->setRows(workerThreadCount(system_));
    }
    sessions_.setCurrent(picked);
    picked->session().enableProgress();
}

// True only when the session was really cancelled. False covers no current session, a refused
// question, a session that changed while the question was open, and a job that is already ending
// on its own.
bool MainFrame::cancelCurrentSession() {
    DesktopSession* current = sessions_.current();
    if (current == nullptr) {
        return false;
    }
    const auto answer = QMessageBox::question(this, uiText(u"APP_TITLE"), uiText(u"CLOSE_QUESTION"),
                                              QMessageBox::Ok | QMessageBox::Cancel);
    // The session may have ended while the question was open.
    if (answer != QMessageBox::Ok || sessions_.current() != current) {
        return false;
    }
    // Declared outside the block so that the wait on the gate is over before the tree and the grid
    // are updated.
    bool cancelled = false;
    {
        SentCallGate::UiWait wait(gate_);
        cancelled = current->cancel();
    }
    // The job is finishing by itself, so its tree item must stay for now; removeSessionItem()
    // takes it away.
    if (!cancelled) {
        return false;
    }
    workspaceTree()->removeSessionItem(&current->session());
    // The session only stops being current. Its object stays in sessions_ until the next launch()
    // or the end of the frame, so `current` is not destroyed by the steps above.
    sessions_.setCurrent(nullptr);
    clearGrid();
    return true;
}

void MainFrame::rowCommand(int commandId, int row) {
    DesktopSession* current = sessions_.current();
    // The model hands out a row's owner without its type; rows are filled by TWebTask workers, and
    // a row without one gives null.
    const auto* owner = static_cast<const TWebTask*>(gridModel_->ownerOfRow(row));
    if (current == nullptr || owner == nullptr) {
        return;
    }
    // Workers are deleted on this thread only, so a worker recorded in a
    // row is alive here.
    auto* worker = const_cast<TWebTask*>(owner);
    // Each command checks the worker's state again, because it may have changed while the menu was
    // open. Resume, for example, does nothing to a worker that is already running.
    switch (commandId) {
    case GRID_PAUSE_DOWNLOAD:
        if (worker->getState() == STATE_RUNNING) {
            worker->pause();
        }
        break;
    case GRID_RESUME_DOWNLOAD:
        if (worker->getState() == STATE_PAUSED) {
            worker->resume();
        }
        break;
    case GRID_STOP_DOWNLOAD:
        if (worker->getState() == STATE_RUNNING) {
            // Unlike pause and resume, a stop is asked of the session and not of the worker
            // directly.
            current->session().requestRowStop(*worker);
        }
        break;
    default:
        break;
    }
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (sessions_.empty()) {
        event->accept();
        return;
    }
    // The question appears only while some session is still working; ended or cancelled sessions
    // that remain in the list are closed without asking.
    if (sessions_.anyWorking()) {
        const auto answer =
            QMessageBox::question(this, uiText(u"APP_TITLE"), uiText(u"CLOSE_QUESTION"),
                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            // Nothing has been stopped at this point, so the downloads go on as before.
            event->ignore();
            return;
        }
    }
    {
        // Covers the sessions in the list, not just the current one. They are closed but not
        // removed; the destructor disposes of them.
        SentCallGate::UiWait wait(gate_);
        for (const auto& session : sessions_.sessions()) {
            session->closeForExit();
        }
    }
    clearGrid();
    sessions_.setCurrent(nullptr);
    event->accept();
}

void MainFrame::showMessage(const std::string& text, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), uiText(u"APP_TITLE"), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.exec();
}

void MainFrame::auditPages(std::vector<std::string>& pageLinks) {
    PageSelectionDialog dialog(pageLinks, download_.ENABLE_EDIT, this);
    dialog.exec();
}

void MainFrame::convertSession(const std::string& jobPath, bool epub) {
    {
        // The inner block destroys the dialog before the grid is cleared and the signal goes out.
        ConversionLogDialog dialog(
            epub ? ConversionLogDialog::epubConversion(jobPath)
                 : ConversionLogDialog::chmConversion(jobPath),
            epub ? uiText(u"CONVERSION_EPUB_TITLE") : uiText(u"CONVERSION_CHM_TITLE"), this);
        dialog.exec();
    }
    clearGrid();
    // Sent however the dialog ended, so receivers learn that the conversion window has closed, not
    // that a book was made.
    emit conversionFinished(QString::fromStdString(jobPath));
}

void MainFrame::removeSessionItem(TWebSession& session) {
    // A session that is no longer in the list has nothing left to remove, so the call is ignored.
    DesktopSession* desktop = sessions_.find(&session);
    if (desktop == nullptr) {
        return;
    }
    desktop->markEnded();
    workspaceTree()->removeSessionItem(&session);
    // The ending session need not be the current one; if another is current, it stays so. The
    // object itself is kept in sessions_, as after a cancel.
    if (sessions_.current() == desktop) {
        sessions_.setCurrent(nullptr);
    }
}

void MainFrame::openWithDesktop(const std::string& path) {
    opener_(QString::fromStdString(path));
}

bool MainFrame::countdown(int32_t seconds) {
    CountdownDialog dialog(uiText(164), seconds, this);
    // Any other way of closing the dialog counts as a refusal and gives false.
    return dialog.exec() == QDialog::Accepted;
}

void MainFrame::beep() {
    QApplication::beep();
}

} // namespace lumetta::ui

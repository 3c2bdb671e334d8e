#include "ui/desktop_program.h"

#include "job/download_history.h"
#include "job/options_store.h"
#include "job/profile_ini.h"
#include "job/user_state.h"
#include "platform/user_folders.h"
#include "browser/bundled_resources.h"
#include "ui/main_frame.h"
#include "browser/string_table.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace lumetta::ui {
namespace {

// The size the main window is created with; on a desktop of the same
// proportions (1.6) it keeps it.
constexpr QSize CREATED_WINDOW_SIZE{1024, 640};

} // namespace

int runDesktopProgram(QApplication& app) {
    loadUiResources();
    QApplication::setApplicationName(QStringLiteral("Lumetta"));
    IniProfile profile(settingsFilePath());
    DownloadHistory& history = DownloadHistory::instance();
    const UserStateNotices notices = loadUserState(profile, history);
    OptionsStore& store = OptionsStore::instance();

    int code = 0;
    {
        MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile);
        frame.resize(CREATED_WINDOW_SIZE);
        if (QScreen* screen = frame.screen()) {
            frame.setGeometry(placeMainWindow(screen->geometry(), frame.size()));
        }
        frame.show();
        for (const std::string& message : notices.messages) {
            QMessageBox::warning(&frame, uiText(u"APP_TITLE"), QString::fromStdString(message));
        }
        code = app.exec();
    }
    // Write failures are not reported: the program is ending.
    history.saveHistory();
    store.saveDownloadOptions(profile);
    store.saveSystemOptions(profile);
    profile.flush();
    return code;
}

} // namespace lumetta::ui

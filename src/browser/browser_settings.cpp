/*
 * Derives the default addresses from one folder; home page and tutorial are the same file.
 */
#include "browser/browser_settings.h"

#include <QCoreApplication>

namespace lumetta::ui {

BrowserSettings defaultBrowserSettings(const QString& tutorialFolder) {
    // applicationDirPath needs the application object, so a call without a folder must come after
    // its creation.
    const QString folder = tutorialFolder.isEmpty() ? QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/tutorial")
                                                    : tutorialFolder;
    BrowserSettings settings;
    settings.homePage = folder + QStringLiteral("/Tutorial.html");
    settings.searchPage = QStringLiteral("about:blank");
    settings.onlineTutorial = settings.homePage;
    return settings;
}

} // namespace lumetta::ui

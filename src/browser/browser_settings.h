// The embedded browser's own addresses: the home page, the search page and
// the online tutorial. Each is a URL or a local file path. None of them is
// on the internet by default: home and the tutorial are the tutorial pages
// installed beside the program, the search page is an empty page.
#pragma once

#include <QString>

namespace lumetta::ui {

struct BrowserSettings {
    QString homePage;
    QString searchPage;
    QString onlineTutorial;
};

// The defaults, for a program whose tutorial pages are in `tutorialFolder`
// ("<program folder>/tutorial" when empty).
BrowserSettings defaultBrowserSettings(const QString& tutorialFolder = QString());

} // namespace lumetta::ui

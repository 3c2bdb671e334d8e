// TutorialPlayer: the tutorial window (Help > Tutorial..., and the help
// buttons of the new-download routes). It shows one of the bundled
// tutorial pages in an 800 x 600 area:
//
//   mode 0  collection mode  Collection.html  "Lumetta Tutorial(How to use Collection Mode)"
//   mode 1  auto mode        Auto.html        "Lumetta Tutorial(How to use Auto Mode)"
//   mode 2  general          Tutorial.html    "Lumetta Tutorial"
//
// The pages live in the folder "tutorial" beside the program (the build
// copies resources/tutorial there); a test or a packager may name another
// folder. When the page is missing, exec() shows "Can't find file:\n %s"
// with the page's full path and returns at once, without showing the
// player.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace lumetta::ui {

class TutorialPlayer : public QDialog {
    Q_OBJECT
public:
    enum Mode { CollectionMode = 0, AutoMode = 1, GeneralMode = 2 };

    // The size of the page area.
    static constexpr QSize PAGE_SIZE{800, 600};

    // A mode other than the three above is taken as GeneralMode. An empty
    // `pageFolder` is defaultPageFolder().
    explicit TutorialPlayer(int mode, QWidget* parent = nullptr, const QString& pageFolder = {});

    // "<program folder>/tutorial".
    static QString defaultPageFolder();
    // The page file name and the window title of `mode`.
    static QString pageFileName(int mode);
    static QString titleForMode(int mode);

    int mode() const { return mode_; }
    // The full path of the page this player shows.
    QString pagePath() const { return pagePath_; }
    QTextBrowser* browser() const { return browser_; }

    // Shows the player modally, or, when its page is missing, the message
    // and returns QDialog::Rejected at once.
    int exec() override;

private:
    int mode_;
    QString pagePath_;
    QTextBrowser* browser_ = nullptr;
};

} // namespace lumetta::ui

#include "ui/tutorial_player.h"

#include "browser/bundled_resources.h"
#include "ui/icons.h"
#include "browser/string_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumetta::ui {
namespace {

int knownMode(int mode) {
    return mode == TutorialPlayer::CollectionMode || mode == TutorialPlayer::AutoMode
               ? mode
               : TutorialPlayer::GeneralMode;
}

} // namespace

TutorialPlayer::TutorialPlayer(int mode, QWidget* parent, const QString& pageFolder)
    : QDialog(parent), mode_(knownMode(mode)) {
    const QString folder = pageFolder.isEmpty() ? defaultPageFolder() : pageFolder;
    pagePath_ = QDir::cleanPath(QDir(folder).absoluteFilePath(pageFileName(mode_)));
    setWindowTitle(titleForMode(mode_));
    setWindowIcon(appIcon());
    // The pages show the toolbar's images from the compiled-in resources.
    loadUiResources();

    browser_ = new QTextBrowser(this);
    browser_->setFixedSize(PAGE_SIZE);
    // Links between the tutorial pages stay in the player; links out of it
    // go to the desktop's browser.
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TutorialPlayer::defaultPageFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tutorial");
}

QString TutorialPlayer::pageFileName(int mode) {
    switch (knownMode(mode)) {
    case CollectionMode:
        return QStringLiteral("Collection.html");
    case AutoMode:
        return QStringLiteral("Auto.html");
    default:
        return QStringLiteral("Tutorial.html");
    }
}

QString TutorialPlayer::titleForMode(int mode) {
    return uiText(QStringLiteral("TUTORIAL_TITLE_%1").arg(knownMode(mode)));
}

int TutorialPlayer::exec() {
    if (!QFileInfo(pagePath_).isFile()) {
        QMessageBox::warning(parentWidget(), uiText(u"APP_TITLE"),
                             uiText(u"TUTORIAL_MISSING").replace(QStringLiteral("%s"), pagePath_));
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    browser_->setSource(QUrl::fromLocalFile(pagePath_));
    adjustSize();
    // Centred on the screen the player opens on.
    QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    return QDialog::exec();
}

} // namespace lumetta::ui

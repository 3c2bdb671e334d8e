// The tutorial player: the title of each mode, the bundled page shown in its
// 800 x 600 area, and the message (with the page's full path) and
// immediate close when the page is missing.
#include "ui/tutorial_player.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace lumetta::ui;

namespace {

QString bundledPages() {
    return qEnvironmentVariable("LUMETTA_TEST_SOURCE") + "/resources/tutorial";
}

} // namespace

class TutorialPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void modes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("collection") << 0 << "Lumetta Tutorial(How to use Collection Mode)"
                                    << "Collection.html";
        QTest::newRow("auto") << 1 << "Lumetta Tutorial(How to use Auto Mode)"
                              << "Auto.html";
        QTest::newRow("general") << 2 << "Lumetta Tutorial"
                                 << "Tutorial.html";
        QTest::newRow("unknown mode is general") << 7 << "Lumetta Tutorial"
                                                 << "Tutorial.html";
    }

    // Each bundled page opens in the 800 x 600 area, with its mode's title.
    void modes() {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, file);
        TutorialPlayer player(mode, nullptr, bundledPages());
        QCOMPARE(player.windowTitle(), title);
        QCOMPARE(player.pagePath(), QDir(bundledPages()).absoluteFilePath(file));

        QString shownTitle;
        QSize shownArea;
        QString shownText;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* shown = qobject_cast<TutorialPlayer*>(modal);
            if (shown == nullptr) {
                // Not the player (a message box): close it, the checks below fail.
                if (modal != nullptr) {
                    modal->close();
                }
                return;
            }
            shownTitle = shown->windowTitle();
            shownArea = shown->browser()->size();
            shownText = shown->browser()->toPlainText();
            shown->accept();
        });
        QCOMPARE(player.exec(), int(QDialog::Accepted));
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownArea, QSize(800, 600));
        QVERIFY2(shownText.contains("Lumetta"), qPrintable(shownText.left(200)));
    }

    // A missing page: the message names the full path, and the player ends
    // without ever being shown.
    void missingPageShowsMessageAndCloses() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        TutorialPlayer player(1, nullptr, empty.path());
        const QString path = QDir(empty.path()).absoluteFilePath("Auto.html");
        QString message;
        bool playerShown = true;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                // Not the message (the player itself): close it, the checks
                // below fail.
                if (modal != nullptr) {
                    modal->close();
                }
                return;
            }
            message = box->text();
            playerShown = player.isVisible();
            box->accept();
        });
        QCOMPARE(player.exec(), int(QDialog::Rejected));
        QCOMPARE(message, "Can't find file:\n " + path);
        QVERIFY(!playerShown);
        QVERIFY(!player.isVisible());
    }
};

QTEST_MAIN(TutorialPlayerTest)
#include "tutorial_player_test.moc"

// The About box: its texts, its links from the settings (defaults, stored
// values, a link left out when its target is empty) and how a link reacts
// to the mouse.
#include "job/profile_memory.h"
#include "ui/about_dialog.h"
#include "ui/hyperlink_label.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace lumetta;
using namespace lumetta::ui;

// Qt Test runs each private slot as a test of its own, and each builds its own dialog and links,
// so no test depends on another.
class AboutDialogTest : public QObject {
    Q_OBJECT
private slots:
    void defaultLinksAreShown() {
        // Nothing was written to this profile, so the values checked below are the built-in
        // defaults.
        const ProductLinks links = ProductLinks::fromProfile(MemoryProfile());
        AboutDialog dialog(links);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
        QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
        bool versionShown = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // Looks through all labels and keeps any match, so the test does not depend on where
            // the version label stands.
            versionShown |= label->text() == QStringLiteral("Lumetta  version 2.1");
        }
        QVERIFY(versionShown);
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Ok"));

        // The dialog is never shown here, so isVisible would be false for each child; isHidden
        // tells only whether a widget itself was hidden.
        QVERIFY(!dialog.supportLink()->isHidden());
        QVERIFY(!dialog.webLink()->isHidden());
        QCOMPARE(dialog.supportLabel()->text(), QStringLiteral("Support:"));
        QCOMPARE(dialog.webLabel()->text(), QStringLiteral("Website:"));
        QCOMPARE(dialog.supportLink()->text(), QStringLiteral("support@lumetta.example"));
        QCOMPARE(dialog.supportLink()->target(), QUrl("mailto:support@lumetta.example"));
        QCOMPARE(dialog.webLink()->target(), QUrl("https://www.lumetta.example/"));
        // No tutorial address by default: the installed tutorial pages are shown.
        QVERIFY(links.onlineTutorialUrl().isEmpty());

        QCOMPARE(dialog.webLink()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(dialog.webLink()->font().underline());
    }

    // Supplies the rows for storedLinksAndEmptyTargets, which runs once per row. The column names
    // and types must match its QFETCH lines.
    void storedLinksAndEmptyTargets_data() {
        QTest::addColumn<QString>("support");
        QTest::addColumn<QString>("web");
        QTest::addColumn<bool>("supportShown");
        QTest::addColumn<bool>("webShown");
        QTest::newRow("both") << "help@books.example"
                              << "books.example/lumetta" << true << true;
        QTest::newRow("no support address") << ""
                                            << "https://books.example/" << false << true;
        // Two blanks instead of an empty string: a target of only white space must hide the link
        // as well.
        QTest::newRow("no web page") << "help@books.example"
                                     << "  " << true << false;
        QTest::newRow("neither") << ""
                                 << "" << false << false;
    }

    void storedLinksAndEmptyTargets() {
        QFETCH(QString, support);
        QFETCH(QString, web);
        QFETCH(bool, supportShown);
        QFETCH(bool, webShown);
        MemoryProfile profile;
        // Both values are written before the dialog is built, because fromProfile takes the links
        // from the profile at that point.
        profile.writeProfileString("LINKS", "SUPPORT_ADDRESS", support.toStdString());
        profile.writeProfileString("LINKS", "WEB_PAGE", web.toStdString());
        AboutDialog dialog(ProductLinks::fromProfile(profile));

        QCOMPARE(!dialog.supportLink()->isHidden(), supportShown);
        // The caption has to disappear together with its link, or a lone "Support:" would remain.
        QCOMPARE(!dialog.supportLabel()->isHidden(), supportShown);
        QCOMPARE(!dialog.webLink()->isHidden(), webShown);
        QCOMPARE(!dialog.webLabel()->isHidden(), webShown);
        if (supportShown) {
            QCOMPARE(dialog.supportLink()->target(), QUrl("mailto:" + support));
        }
        if (webShown) {
            // Both rows that show the link use this host. The first stores "books.example/lumetta"
            // without a scheme, which QUrl alone would read as a path with no host, so this shows
            // that a scheme was added.
            QCOMPARE(dialog.webLink()->target().host(), QStringLiteral("books.example"));
            QVERIFY(!dialog.webLink()->target().scheme().isEmpty());
        }
    }

    void linkReactsOnlyOverItsText() {
        AboutDialog dialog(ProductLinks{});
        dialog.show();
        // The window must be on screen and laid out before the text rectangle and the mouse
        // positions mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        HyperlinkLabel* link = dialog.webLink();
        link->setOpensTarget(false);
        const QRect text = link->textRect();
        QVERIFY(text.width() > 0);
        // Makes sure the point 5 pixels right of the text still lies on the label. Otherwise the
        // click would miss the label, and a count of 0 would prove nothing.
        QVERIFY2(link->width() > text.right() + 10, "the label must be wider than its text");
        QSignalSpy activated(link, &HyperlinkLabel::activated);

        const QPoint beside(text.right() + 5, text.center().y());
        QTest::mouseMove(link, beside);
        // Retried because the move may take effect only after events have been processed.
        QTRY_COMPARE(link->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(link, Qt::LeftButton, {}, beside);
        QCOMPARE(activated.count(), 0);

        QTest::mouseMove(link, text.center());
        QTRY_COMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton, {}, text.center());
        // The count is 1 and not 2, so only the click on the text was reported.
        QCOMPARE(activated.count(), 1);
        // The first recorded signal, and its first argument, which carries the target.
        QCOMPARE(activated.first().first().toUrl(), QUrl("https://www.lumetta.example/"));
    }
};

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"

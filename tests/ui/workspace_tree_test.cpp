// The workspace tree: its fixed items, session items and their tips, the
// selection rule, and the project bar that holds it under the strip.
#include "engine/web_session.h"
#include "ui/session_tip.h"
#include "ui/task_control_strip.h"
#include "ui/workspace_bar.h"
#include "ui/workspace_tree.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace lumetta;
using namespace lumetta::ui;

namespace {

// A session as a job leaves it, never started.
std::unique_ptr<TWebSession> makeSession(const std::string& jobFileName, const std::string& root,
                                         uint32_t dispatched, int pages, int resources) {
    auto session = std::make_unique<TWebSession>(nullptr);
    session->jobFileName = jobFileName;
    session->rootUrl.text = root;
    session->dispatchedCount = dispatched;
    // Both queues are created before the loops append to them, and also when the counts are 0, so
    // a session without URLs still has its queues.
    session->pageQueue.create();
    session->resourceQueue.create();
    for (int i = 0; i < pages; ++i) {
        // Each entry is one URL ended by a newline. With pages = 3 the queue holds 0.html to
        // 2.html, which the tip must report as "All Page:3".
        session->pageQueue.append("http://p.test/" + std::to_string(i) + ".html\n");
    }
    for (int i = 0; i < resources; ++i) {
        session->resourceQueue.append("http://p.test/" + std::to_string(i) + ".png\n");
    }
    return session;
}

// visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to the
// tree widget. The item must be laid out and in view, which is why callers show the tree first.
void leftClick(WorkspaceTree& tree, QTreeWidgetItem* item) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

} // namespace

// Each test builds its own tree or bar. Sessions stay owned by the test's unique_ptr; the tree is
// handed only the raw pointer, which also serves as the key for finding, selecting and removing an
// item.
class WorkspaceTreeTest : public QObject {
    Q_OBJECT
private slots:
    void tipsDescribeTheSession_data() {
        QTest::addColumn<QString>("jobFile");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tip");
        QTest::newRow("auto mode") << "site.job"
                                   << "http://site.test/"
                                   << "site"
                                   << "Name:site\nURL:http://site.test/\nDownLoad File:7\n"
                                      "All Page:3\nAll Source:2\n";
        // The label stops at the first dot but the tip's name drops only the last suffix:
        // "site.old.job" gives "site" and "site.old". An empty root URL reads "No Root URL".
        QTest::newRow("collection mode, two dots")
            << "site.old.job"
            << ""
            << "site"
            << "Name:site.old\nURL:No Root URL\nDownLoad File:7\nAll Page:3\nAll Source:2\n";
        // Text such as %1 or %2 in a name or URL must come through unchanged; filling the tip by
        // chained QString::arg() calls could replace it with a later value.
        QTest::newRow("placeholders in the name stay")
            << "a%2b.job"
            << "http://x.test/%1"
            << "a%2b"
            << "Name:a%2b\nURL:http://x.test/%1\nDownLoad File:7\nAll Page:3\nAll Source:2\n";
    }

    void tipsDescribeTheSession() {
        QFETCH(QString, jobFile);
        QFETCH(QString, root);
        QFETCH(QString, label);
        QFETCH(QString, tip);
        // The three counts differ, so a tip that mixed them up would fail the comparison.
        auto session = makeSession(jobFile.toStdString(), root.toStdString(), 7, 3, 2);
        QCOMPARE(sessionTip(*session), tip);

        WorkspaceTree tree;
        QTreeWidgetItem* item = tree.addSessionItem(session.get());
        QCOMPARE(item->text(0), label);
        QCOMPARE(item->parent(), tree.missionsItem());
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        // The tip is read when asked for: a URL dispatched since shows.
        session->dispatchedCount = 8;
        const QPoint at = tree.visualItemRect(item).center();
        // Item views handle tool tips through their viewport, so the event is sent there, with the
        // position in viewport and in screen coordinates.
        QHelpEvent ask(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &ask);
        // replace() changes the string in place, hence the copy of the expected tip.
        QTRY_COMPARE(QToolTip::text(), QString(tip).replace("File:7", "File:8"));

        const QPoint missions = tree.visualItemRect(tree.missionsItem()).center();
        // The Missions item has no session, so asking there must clear the tip left by the session
        // item. QToolTip hides with a delay, so the check polls.
        QHelpEvent none(QEvent::ToolTip, missions, tree.viewport()->mapToGlobal(missions));
        QApplication::sendEvent(tree.viewport(), &none);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void fixedItemsAndSessionItemsInOrder() {
        WorkspaceTree tree;
        QCOMPARE(tree.objectName(), QStringLiteral("control192"));
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.projectItem()->text(0), QStringLiteral("Project"));
        QCOMPARE(tree.missionsItem()->text(0), QStringLiteral("Missions"));
        auto first = makeSession("one.job", "http://1.test/", 0, 0, 0);
        auto second = makeSession("two.job", "http://2.test/", 0, 0, 0);
        tree.addSessionItem(first.get());
        // An explicit label takes the place of the one derived from the job file name, which would
        // be "two".
        tree.addSessionItem(second.get(), QStringLiteral("given"));
        QCOMPARE(tree.missionsItem()->childCount(), 2);
        QCOMPARE(tree.missionsItem()->child(1)->text(0), QStringLiteral("given"));
        QVERIFY(tree.missionsItem()->isExpanded());

        // The session is made current first, so that its removal must also reset the current
        // session to null. A second removal finds no item and returns false, and the remaining
        // session moves up to index 0.
        tree.setCurrentSession(first.get());
        QVERIFY(tree.removeSessionItem(first.get()));
        QCOMPARE(tree.currentSession(), nullptr);
        QVERIFY(!tree.removeSessionItem(first.get()));
        QCOMPARE(WorkspaceTree::sessionOf(tree.missionsItem()->child(0)), second.get());
    }

    void onlyAnotherSessionsItemIsPicked() {
        WorkspaceTree tree;
        auto first = makeSession("one.job", "http://1.test/", 0, 0, 0);
        auto second = makeSession("two.job", "http://2.test/", 0, 0, 0);
        QTreeWidgetItem* firstItem = tree.addSessionItem(first.get());
        QTreeWidgetItem* secondItem = tree.addSessionItem(second.get());
        tree.setCurrentSession(first.get());
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The spy starts after setCurrentSession(), so it counts only what the clicks below cause.
        QSignalSpy picked(&tree, &WorkspaceTree::sessionPicked);

        // None of these three clicks may emit: the first two items carry no session, and the third
        // is the session already current.
        leftClick(tree, tree.projectItem());
        leftClick(tree, tree.missionsItem());
        leftClick(tree, firstItem);
        QCOMPARE(picked.size(), 0);
        QCOMPARE(tree.currentItem(), firstItem);

        leftClick(tree, secondItem);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked[0][0].value<TWebSession*>(), second.get());
        QCOMPARE(tree.currentSession(), second.get());
        // Picked once: a second click on the now current session is nothing.
        leftClick(tree, secondItem);
        QCOMPARE(picked.size(), 1);
        // A right click selects but picks nothing.
        QTest::mouseClick(tree.viewport(), Qt::RightButton, {},
                          tree.visualItemRect(firstItem).center());
        QCOMPARE(picked.size(), 1);
    }

    void theBarPlacesTheStripAboveTheTree_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("strip");
        QTest::addColumn<QRect>("tree");
        using P = WorkspaceBar::Placement;
        // In the 200 x 300 bar, floating leaves a margin of 4 on every side: the strip ends at 4 +
        // 22 = 26, where the tree starts, and the tree ends at 26 + 270 = 296.
        QTest::newRow("floating") << int(P::Floating) << QRect(4, 4, 192, 22)
                                  << QRect(4, 26, 192, 270);
        // Docked at a side, the full width is used and only 3 pixels stay free at the top: 3 + 22
        // = 25, and 25 + 275 = 300.
        QTest::newRow("docked at a side")
            << int(P::DockedSide) << QRect(0, 3, 200, 22) << QRect(0, 25, 200, 275);
        // Here 20 pixels stay free on the left and 200 - 20 - 170 = 10 on the right.
        QTest::newRow("docked at top or bottom")
            << int(P::DockedTopBottom) << QRect(20, 4, 170, 22) << QRect(20, 26, 170, 270);
    }

    void theBarPlacesTheStripAboveTheTree() {
        QFETCH(int, placement);
        QFETCH(QRect, strip);
        QFETCH(QRect, tree);
        WorkspaceBar bar;
        bar.resize(200, 300);
        // The bar is never shown, so the geometry has to be right as soon as setPlacement()
        // returns, without waiting for a show or layout event.
        bar.setPlacement(static_cast<WorkspaceBar::Placement>(placement));
        QCOMPARE(bar.strip()->geometry(), strip);
        QCOMPARE(bar.tree()->geometry(), tree);
    }

    void focusGivenToTheBarGoesToTheTree() {
        WorkspaceBar bar;
        bar.resize(200, 300);
        bar.show();
        // Waiting for exposure would not be enough here, because hasFocus() is true only in the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        bar.setFocus();
        QTRY_VERIFY(bar.tree()->hasFocus());
        // A click on the strip's background comes back to the tree as well.
        bar.tree()->clearFocus();
        // The point lies 5 pixels from the right edge at mid height, to land on background. Focus
        // was cleared just before, so the check cannot pass on the focus gained earlier.
        QTest::mouseClick(bar.strip(), Qt::LeftButton, {},
                          QPoint(bar.strip()->width() - 5, bar.strip()->height() / 2));
        QTRY_VERIFY(bar.tree()->hasFocus());
    }
};

QTEST_MAIN(WorkspaceTreeTest)
#include "workspace_tree_test.moc"

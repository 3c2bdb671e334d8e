// The progress grid on screen: its row menu and when its commands apply,
// its column widths, the progress bar cells, and the output bar's height.
#include "engine/run_state.h"
#include "engine/web_task.h"
#include "ui/output_bar_height.h"
#include "ui/progress_bar_delegate.h"
#include "ui/progress_grid_model.h"
#include "ui/progress_grid_view.h"
#include "ui/sent_call_gate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace lumetta;
using namespace lumetta::ui;

namespace {

// Exercises the grid through real Qt events on a shown view: right-clicks, resizes, grabbed pixels
// and counted paints. A fixture ties gate, model, view and one worker together, and NO_OWNER tells
// it to leave row 1 free instead of giving the worker a state. Menu tests go through its
// rightClick, which hands the open menu to a callback. The drawing tests reserve one more slot and
// change its row through the model. Column widths and the output bar's height are also checked as
// plain functions.
constexpr int NO_OWNER = -1;

// A grid of three rows shown in a view; row 1 is held by `worker` unless
// the test leaves it free.
struct GridFixture {
    // The order of these members matters: the model is built from the gate and the view from the
    // model, and destruction runs the other way round.
    SentCallGate gate;
    ProgressGridModel model{gate};
    ProgressGridView view{model};
    TWebTask worker;

    explicit GridFixture(int ownerState) {
        model.setSessionCheck([] { return true; });
        model.setRows(3);
        // Fills row 0 so that the worker's reservation lands on row 1. A later reservation in a
        // test with a worker then gets row 2.
        model.reserveSlot(nullptr);
        if (ownerState != NO_OWNER) {
            worker.setState(ownerState);
            model.reserveSlot(&worker);
        }
        view.resize(600, 200);
        view.show();
    }

    // Right-clicks at `pos` of `target` and hands the menu that opens (or
    // null) to `inspect` while it is open; then closes it.
    void rightClick(QWidget* target, QPoint pos, const std::function<void(QMenu*)>& inspect) {
        bool inspected = false;
        // The timer is set before the event is sent, because an open menu can hold up sendEvent in
        // its own event loop. The timer fires inside that loop, inspects the menu and closes it,
        // which lets sendEvent return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            inspect(menu);
            inspected = true;
            if (menu != nullptr) {
                menu->close();
            }
        });
        // The position is in the target's own coordinates, so row positions from rowCenter go with
        // the view's viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
        // When no menu opens, the timer fires here and `inspect` gets null. The wait also keeps
        // the locals alive that the timer's function holds by reference.
        QTRY_VERIFY(inspected);
    }

    QPoint rowCenter(int row) const { return view.visualRect(model.index(row, 0)).center(); }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False passes the paint on, so counting does not stop the widget from drawing.
        return false;
    }
};

QAction* commandAction(QMenu* menu, int id) {
    // Menu actions are found by the object name "command" plus the id. The result is null if the
    // menu has no such action.
    return menu->findChild<QAction*>(QStringLiteral("command%1").arg(id));
}

} // namespace

class ProgressGridViewTest : public QObject {
    Q_OBJECT
private slots:
    void rowMenuCommandsFollowTheWorkersState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("stop");
        QTest::newRow("running") << STATE_RUNNING << true << false << true;
        QTest::newRow("paused") << STATE_PAUSED << false << true << false;
        QTest::newRow("ready") << STATE_IDLE << false << false << false;
        QTest::newRow("no worker") << NO_OWNER << false << false << false;
    }

    void rowMenuCommandsFollowTheWorkersState() {
        QFETCH(int, state);
        QFETCH(bool, pause);
        QFETCH(bool, resume);
        QFETCH(bool, stop);
        // The menu is opened on row 1. A running worker enables Pause and Stop, the loop below
        // triggers Pause as the first enabled one, and a single signal with GRID_PAUSE_DOWNLOAD
        // and row 1 is expected.
        GridFixture grid(state);
        QSignalSpy commands(&grid.view, &ProgressGridView::rowCommand);
        QStringList texts;
        QList<bool> enabled;
        grid.rightClick(grid.view.viewport(), grid.rowCenter(1), [&](QMenu* menu) {
            QVERIFY(menu != nullptr);
            for (QAction* action : menu->actions()) {
                texts << action->text();
                enabled << action->isEnabled();
            }
            // Choosing an enabled command asks for it on the clicked row.
            for (QAction* action : menu->actions()) {
                if (action->isEnabled()) {
                    action->trigger();
                    // One command is enough: a second trigger would add a signal and break the
                    // count of one.
                    break;
                }
            }
        });
        QCOMPARE(texts, (QStringList{"Pause  Download", "Resume Download", "Stop   Download"}));
        QCOMPARE(enabled, (QList<bool>{pause, resume, stop}));
        // The right-click also makes the clicked row the current one, even when no command applies
        // to it.
        QCOMPARE(grid.view.currentIndex().row(), 1);
        // Tests the flags in the menu's order, so it names the same command as the first enabled
        // action in the loop above.
        const int chosen = pause    ? GRID_PAUSE_DOWNLOAD
                           : resume ? GRID_RESUME_DOWNLOAD
                           : stop   ? GRID_STOP_DOWNLOAD
                                    : 0;
        if (chosen == 0) {
            QCOMPARE(commands.size(), 0);
        } else {
            QCOMPARE(commands.size(), 1);
            QCOMPARE(commands[0], (QVariantList{chosen, 1}));
        }
    }

    void aCommandWhoseWorkerMovedOnMeanwhileAsksNothing() {
        GridFixture grid(STATE_RUNNING);
        QSignalSpy commands(&grid.view, &ProgressGridView::rowCommand);
        grid.rightClick(grid.view.viewport(), grid.rowCenter(1), [&](QMenu* menu) {
            QVERIFY(menu != nullptr);
            // The menu was built for a running worker, so Pause is still enabled when triggered.
            // The state therefore has to be looked at again when the command is chosen, not just
            // when the menu opens.
            grid.worker.setState(STATE_IDLE);
            commandAction(menu, GRID_PAUSE_DOWNLOAD)->trigger();
        });
        QCOMPARE(commands.size(), 0);
    }

    void theHeadingAndTheSpaceBelowTheRowsOpenNoMenu() {
        GridFixture grid(STATE_RUNNING);
        QWidget* heading = grid.view.horizontalHeader()->viewport();
        // The heading has a viewport of its own, so this event does not pass through the rows'
        // viewport.
        grid.rightClick(heading, QPoint(20, heading->height() / 2),
                        [](QMenu* menu) { QCOMPARE(menu, nullptr); });
        grid.rightClick(grid.view.viewport(), QPoint(20, grid.view.viewport()->height() - 3),
                        [](QMenu* menu) { QCOMPARE(menu, nullptr); });
    }

    void columnsShareTheFittedWidth() {
        // The expected widths fit a third of the total in whole numbers, less 3, plus the column's
        // index. For 100 and column 1 that is 33 - 3 + 1 = 31, and for 302 and column 0 it is 100
        // - 3 = 97.
        QCOMPARE(gridColumnWidth(600, 0), 197);
        QCOMPARE(gridColumnWidth(600, 2), 199);
        QCOMPARE(gridColumnWidth(100, 1), 31);
        QCOMPARE(gridColumnWidth(302, 0), 97);
        GridFixture grid(NO_OWNER);
        grid.view.resize(451, 120);
        // A view 451 wide gives 150 - 3 = 147 for the first column, and one more for each column
        // after it.
        QTRY_COMPARE(grid.view.columnWidth(0), 147);
        QCOMPARE(grid.view.columnWidth(1), 148);
        QCOMPARE(grid.view.columnWidth(2), 149);
        QCOMPARE(grid.view.rowHeight(2), GRID_ROW_HEIGHT);
        QVERIFY(!grid.view.verticalHeader()->isVisible());
    }

    void theProgressCellIsABarWithTheRowsColours() {
        GridFixture grid(STATE_RUNNING);
        int owner = 0;
        ProgressSlot* slot = grid.model.reserveSlot(&owner);
        grid.model.updateRow(slot, "f.html", "http://f.test/", 50);
        // Selection and current cell are cleared so that their own colours cannot get into the
        // sampled pixels.
        grid.view.clearSelection();
        grid.view.setCurrentIndex(QModelIndex());
        const QRect cell = grid.view.visualRect(grid.model.index(slot->row, 1));
        const QImage shot = grid.view.viewport()->grab().toImage();
        // At 50 percent the left end of the cell must be filled and the right end not. The samples
        // lie three pixels inside the cell, away from its edges.
        QCOMPARE(shot.pixelColor(cell.left() + 3, cell.top() + 3), ProgressBarDelegate::HIGHLIGHT);
        QCOMPARE(shot.pixelColor(cell.right() - 3, cell.top() + 3),
                 ProgressBarDelegate::BACKGROUND);
        const QRect name = grid.view.visualRect(grid.model.index(slot->row, 0));
        QCOMPARE(shot.pixelColor(name.right() - 3, name.top() + 2), QColor(240, 240, 240));
        // Percentages outside 0 to 100 are clamped: 150 fills the whole 200 pixels and -5 fills
        // none.
        QCOMPARE(ProgressBarDelegate::filledWidth(200, 150), 200);
        QCOMPARE(ProgressBarDelegate::filledWidth(200, -5), 0);
    }

    // Changed rows are drawn at once after a quiet spell; further changes
    // within the redraw interval are drawn together when it ends, the last
    // one included. With no interval every change is drawn.
    void changedRowsAreDrawnAtMostOncePerInterval() {
        GridFixture grid(STATE_RUNNING);
        // Paint events come once the window is exposed, so counting earlier would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        int owner = 0;
        ProgressSlot* slot = grid.model.reserveSlot(&owner);
        PaintCounter counter(grid.view.viewport());
        // Lets the paints from showing the window and reserving the slot pass before counting
        // begins.
        QTest::qWait(50);
        auto changeAndSettle = [&](int percent) {
            grid.model.updateRow(slot, "f.html", "http://f.test/", percent);
            // Serves events after every change. Otherwise Qt would merge several updates into one
            // paint and hide what the interval does.
            QApplication::processEvents();
        };

        grid.view.setRedrawInterval(std::chrono::hours(1));
        counter.paints = 0;
        changeAndSettle(1);
        QCOMPARE(counter.paints, 1);
        // These nineteen changes fall within the hour that began with the first drawing, so the
        // count must stay at 1.
        for (int percent = 2; percent <= 20; ++percent) {
            changeAndSettle(percent);
        }
        QCOMPARE(counter.paints, 1);

        grid.view.setRedrawInterval(std::chrono::milliseconds(30));
        changeAndSettle(50);
        // The shorter interval must take effect although the hour has not passed, hence a retrying
        // check instead of an exact count.
        QTRY_VERIFY(counter.paints >= 2);
        const int drawnBefore = counter.paints;
        changeAndSettle(60);
        QTRY_VERIFY(counter.paints > drawnBefore);

        grid.view.setRedrawInterval(std::chrono::milliseconds(0));
        // Outlasts the 30 ms interval, so that a redraw still due from it is not counted among the
        // ten below.
        QTest::qWait(40);
        counter.paints = 0;
        for (int percent = 70; percent < 80; ++percent) {
            changeAndSettle(percent);
        }
        QCOMPARE(counter.paints, 10);
    }

    void outputBarHeightFollowsTheWorkerCount_data() {
        // QFETCH looks a column up by the variable's name, so this text and the variable in the
        // test must stay the same.
        QTest::addColumn<int>("THREAD_NUM");
        QTest::addColumn<int>("height");
        QTest::newRow("3 workers") << 0 << 110;
        QTest::newRow("5 workers") << 1 << 150;
        QTest::newRow("20 workers") << 4 << 150;
        // The setting is an index into a table, not a number of workers. Indexes outside the
        // table, 9 and -1 here, must give 150.
        QTest::newRow("index past the table") << 9 << 150;
        QTest::newRow("negative index") << -1 << 150;
    }

    void outputBarHeightFollowsTheWorkerCount() {
        QFETCH(int, THREAD_NUM);
        QFETCH(int, height);
        QCOMPARE(outputBarHeight(THREAD_NUM), height);
    }
};

QTEST_MAIN(ProgressGridViewTest)
#include "progress_grid_view_test.moc"

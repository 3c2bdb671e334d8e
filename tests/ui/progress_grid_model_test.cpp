// The progress grid's model: slots reserved by many workers at once, rows
// kept across sessions, and row reports from worker threads drawn on the
// user-interface thread only while there is a current session and only
// when no drain came after they were sent.
#include "engine/progress_reporter.h"
#include "ui/progress_grid_model.h"
#include "ui/sent_call_gate.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using lumetta::ProgressReporter;
using lumetta::ProgressSlot;
using lumetta::RowReport;
using lumetta::ui::ProgressGridModel;
using lumetta::ui::SentCallGate;

namespace {

// Checks the grid model with real worker threads while the test function itself runs on the
// user-interface thread. Workers reserve slots straight from the model, then send row reports that
// pass through a SentCallGate and are drawn when the user-interface thread serves its events.
// Tests that send reports therefore wait with a QTRY macro before they join a worker, because a
// bare join would stop those events. In each test the gate is declared before the model that
// refers to it, so it is destroyed after it. Owners are plain ints whose addresses serve as
// identities.
constexpr int WAIT_MS = 30000;

// The texts of one row as shown.
QStringList rowTexts(const ProgressGridModel& model, int row) {
    // Reads with the default display role, so the percentage comes back as text too: a blank row
    // gives "", "0", "".
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.data(model.index(row, column)).toString();
    }
    return texts;
}

// Calls `before` on the user-interface thread when a gate call arrives there,
// before the call runs: the moment between a report being sent and drawn.
class BeforeGateCall : public QObject {
public:
    // The gate and whatever `before` captures must outlive this object, since the destructor still
    // uses the gate to take the filter off.
    BeforeGateCall(SentCallGate& gate, std::function<void()> before)
        : gate_(gate), before_(std::move(before)) {
        gate_.installEventFilter(this);
    }
    ~BeforeGateCall() override { gate_.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // A call sent from another thread reaches the gate as a MetaCall event. The exchange
        // empties before_ ahead of running it, so the hook fires once, even if it causes further
        // gate events, and later calls pass untouched.
        if (event->type() == QEvent::MetaCall && before_) {
            std::exchange(before_, nullptr)();
        }
        // False lets the event go on to the gate, so the held call still runs after the hook.
        return false;
    }

private:
    SentCallGate& gate_;
    std::function<void()> before_;
};

} // namespace

class ProgressGridModelTest : public QObject {
    Q_OBJECT
private slots:
    void headingsAndBlankRows() {
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setRows(3);
        QCOMPARE(model.rowCount(QModelIndex()), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("FILENAME "));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("PROGRESS"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("URL "));
        // A row that nobody has reserved shows a percentage of 0, not an empty cell.
        QCOMPARE(rowTexts(model, 2), (QStringList{"", "0", ""}));
    }

    // Twelve workers compete for eight rows. Eight must get distinct rows, and the other four must
    // get null instead of a shared slot.
    void workersReservingAtOnceEachGetAnOwnSlot() {
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setRows(8);
        constexpr int WORKERS = 12;
        // Each thread writes just its own element, so the vector needs no lock. The joins make the
        // results visible to the checks below.
        std::vector<ProgressSlot*> taken(WORKERS, nullptr);
        std::vector<int> owners(WORKERS);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < WORKERS; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                // Holds every worker until all twelve have started, so that the reservations
                // really overlap instead of running one after another.
                while (ready.load() < WORKERS) {
                    std::this_thread::yield();
                }
                taken[i] = model.reserveSlot(&owners[i]);
            });
        }
        for (auto& thread : threads) {
            // The user-interface thread serves no events during these joins, so reserveSlot must
            // not wait for it. If it did, the test would hang.
            thread.join();
        }
        std::set<int> rows;
        int without = 0;
        for (int i = 0; i < WORKERS; ++i) {
            if (taken[i] == nullptr) {
                ++without;
                continue;
            }
            rows.insert(taken[i]->row);
            QCOMPARE(model.ownerOfRow(taken[i]->row), static_cast<const void*>(&owners[i]));
        }
        // A slot given to two workers would make the set smaller than eight, and would also fail
        // the owner check above.
        QCOMPARE(static_cast<int>(rows.size()), 8);
        QCOMPARE(without, WORKERS - 8);
    }

    // Ten workers, then a session with five: all ten slots stay, the five
    // workers (reporting from their own threads) take rows 0 to 4.
    void aSmallerSessionKeepsTheSlotsAndFillsTheLowestRows() {
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setSessionCheck([] { return true; });
        model.setRows(10);
        std::vector<int> earlier(10);
        std::vector<ProgressSlot*> tenSlots;
        // The loop variable has to be a reference: its address is the owner's identity, and a copy
        // would not give each element its own address.
        for (int& owner : earlier) {
            tenSlots.push_back(model.reserveSlot(&owner));
        }
        // Clearing frees the ten rows from their owners. Without it the five new workers would
        // find the low rows still held.
        model.clearRows();
        model.setRows(5);
        QCOMPARE(model.rowCount(QModelIndex()), 5);
        for (ProgressSlot* slot : tenSlots) {
            // Slots 5 to 9 lie beyond the five rows now shown, yet the model must still recognise
            // them, as a worker may hold such a pointer from the earlier session.
            QVERIFY(model.ownsSlot(slot));
        }

        std::vector<int> owners(5);
        std::vector<ProgressReporter> reporters(5);
        std::atomic<int> done{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < 5; ++i) {
            reporters[i].setGrid(&model);
            reporters[i].setTask(&owners[i]);
            reporters[i].enable();
            workers.emplace_back([&, i] {
                reporters[i].reserveSlot();
                reporters[i].reportStatus("file" + std::to_string(i),
                                          "http://h/" + std::to_string(i), 10 * i);
                ++done;
            });
        }
        // The reports need the user-interface thread to serve events before the workers can go on.
        // Waiting on the counter does that, and by the time it reads 5 the joins have nothing left
        // to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 5, WAIT_MS);
        for (auto& worker : workers) {
            worker.join();
        }
        std::set<QString> shown;
        // Here `row` counts workers, not grid rows. Which worker got which row depends on timing,
        // so the texts are looked up through the reporter's own slot.
        for (int row = 0; row < 5; ++row) {
            QVERIFY(reporters[row].holdsSlot());
            QVERIFY(reporters[row].slot()->row < 5);
            const QStringList texts = rowTexts(model, reporters[row].slot()->row);
            QCOMPARE(texts[0], QStringLiteral("file%1").arg(row));
            QCOMPARE(texts[1], QString::number(10 * row));
            QCOMPARE(texts[2], QStringLiteral("http://h/%1").arg(row));
            shown.insert(texts[0]);
        }
        // Five different names show that no two workers wrote to the same row.
        QCOMPARE(static_cast<int>(shown.size()), 5);
    }

    void aReportFromAWorkerThreadUpdatesItsRowOnTheUiThread() {
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setSessionCheck([] { return true; });
        model.setRows(3);
        int owner = 0;
        // Takes row 0 without an owner, so the next reservation gets row 1 and row 0 can show that
        // other rows stay untouched.
        model.reserveSlot(nullptr);
        ProgressSlot* slot = model.reserveSlot(&owner);
        // Created after the reservations, so that it counts just the changes made by the report.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        std::atomic<bool> sent{false};
        std::thread worker([&] {
            model.taskProgress(RowReport{"page.html", "http://site.test/page.html", 42, slot});
            sent = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent.load(), WAIT_MS);
        worker.join();
        QCOMPARE(rowTexts(model, 1),
                 (QStringList{"page.html", "42", "http://site.test/page.html"}));
        // PercentRole gives the percentage as a number, apart from the text in the same cell.
        QCOMPARE(model.data(model.index(1, 1), ProgressGridModel::PercentRole).toInt(), 42);
        QCOMPARE(rowTexts(model, 0), (QStringList{"", "0", ""}));
        // The whole row is announced with one signal, not one for each of its three cells.
        QCOMPARE(changed.size(), 1);
    }

    // Reports that only move a row's percentage come faster than anyone
    // reads them: within the interval only the start, the end and a new
    // file are drawn; with no interval every one is.
    void percentagesWithinTheIntervalAreNotDrawn_data() {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("drawn");
        // With an hour between drawings, 0 counts as the start, 100 as the end and b.html as a new
        // file, which makes 3. The reports of 30 and 60 are left out.
        QTest::newRow("an hour") << 3600 * 1000 << 3;
        QTest::newRow("none") << 0 << 5;
    }

    void percentagesWithinTheIntervalAreNotDrawn() {
        QFETCH(int, intervalMs);
        QFETCH(int, drawn);
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setPercentInterval(std::chrono::milliseconds(intervalMs));
        model.setSessionCheck([] { return true; });
        model.setRows(1);
        int owner = 0;
        ProgressSlot* slot = model.reserveSlot(&owner);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        std::atomic<bool> sent{false};
        std::thread worker([&] {
            for (int percent : {0, 30, 60, 100}) {
                model.taskProgress(RowReport{"a.html", "http://a.test/a.html", percent, slot});
            }
            model.taskProgress(RowReport{"b.html", "http://a.test/b.html", 10, slot});
            sent = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent.load(), WAIT_MS);
        worker.join();
        QCOMPARE(static_cast<int>(changed.size()), drawn);
        // The last report is shown in both cases, although its 10 percent comes right after the
        // 100 of another file: the change of name gets it drawn.
        QCOMPARE(rowTexts(model, 0), (QStringList{"b.html", "10", "http://a.test/b.html"}));
    }

    void reportsThatChangeNothing_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("no current session") << "no session";
        QTest::newRow("a slot of another grid") << "foreign slot";
        QTest::newRow("sent before a drain") << "drain";
    }

    void reportsThatChangeNothing() {
        QFETCH(QString, why);
        SentCallGate gate;
        ProgressGridModel model(gate);
        // Every report counts here, however close together.
        model.setPercentInterval(std::chrono::milliseconds(0));
        bool current = why != "no session";
        // The check reads `current` by reference, so the test can switch the session on later
        // without setting a new check.
        model.setSessionCheck([&current] { return current; });
        model.setRows(2);
        int owner = 0;
        ProgressSlot* slot = model.reserveSlot(&owner);
        // Made here and never handed out by the model, so a report that names it must not reach
        // any row.
        ProgressSlot foreign;
        ProgressSlot* target = why == "foreign slot" ? &foreign : slot;
        std::unique_ptr<BeforeGateCall> drainFirst;
        if (why == "drain") {
            // Puts the drain between sending and drawing: the worker sends, the event reaches the
            // gate, the hook drains the model, and then the call runs and must find itself out of
            // date.
            drainFirst = std::make_unique<BeforeGateCall>(gate, [&model] { model.drain(); });
        }
        std::atomic<bool> sent{false};
        std::thread worker([&] {
            model.taskProgress(RowReport{"a.html", "http://a.test/", 70, target});
            sent = true;
        });
        // A report that is turned away must still let its worker return, or this wait would time
        // out.
        QTRY_VERIFY_WITH_TIMEOUT(sent.load(), WAIT_MS);
        worker.join();
        QCOMPARE(rowTexts(model, 0), (QStringList{"", "0", ""}));

        // The same report once the reason is gone is drawn: what held it
        // back was the reason, not the report.
        current = true;
        std::atomic<bool> resent{false};
        std::thread again([&] {
            // Uses the model's own slot in all three cases. The drain hook is spent after its
            // first run, so this report is not drained.
            model.taskProgress(RowReport{"a.html", "http://a.test/", 70, slot});
            resent = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(resent.load(), WAIT_MS);
        again.join();
        QCOMPARE(rowTexts(model, 0), (QStringList{"a.html", "70", "http://a.test/"}));
    }

    void clearingFromASessionThreadBlanksTheRowsOnTheUiThread() {
        SentCallGate gate;
        ProgressGridModel model(gate);
        model.setSessionCheck([] { return true; });
        model.setRows(2);
        int owner = 0;
        ProgressSlot* slot = model.reserveSlot(&owner);
        model.updateRow(slot, "x.html", "http://x.test/", 100);
        std::thread session([&] { model.clearRows(); });
        // Joined without serving events, so clearRows must return without waiting for the
        // user-interface thread.
        session.join();
        // Ownership is gone as soon as clearRows returns, while the texts may follow later, when
        // events are served. That is why just the next check retries.
        QCOMPARE(model.ownerOfRow(0), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(model, 0), (QStringList{"", "0", ""}), WAIT_MS);
        QCOMPARE(model.rowCount(QModelIndex()), 2);
    }
};

QTEST_MAIN(ProgressGridModelTest)
#include "progress_grid_model_test.moc"

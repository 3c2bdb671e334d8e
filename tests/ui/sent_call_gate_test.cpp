// Calls from other threads run on the user-interface thread while their
// caller waits, and a UiWait drops them instead of waiting in both
// directions.
#include "ui/sent_call_gate.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using lumetta::ui::SentCallGate;

class SentCallGateTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheUiThreadWhileTheCallerWaits() {
        SentCallGate gate;
        QThread* ranOn = nullptr;
        std::atomic<int> result{-1};
        std::thread caller([&] { result = gate.call([&] { ranOn = QThread::currentThread(); }); });
        QTRY_COMPARE(result.load(), 1);
        caller.join();
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void aCallOnTheUiThreadRunsAtOnce() {
        SentCallGate gate;
        bool ran = false;
        QVERIFY(gate.call([&] { ran = true; }));
        QVERIFY(ran);
    }

    void aWaitDropsPendingAndNewCalls() {
        SentCallGate gate;
        std::atomic<bool> ran{false};
        std::atomic<int> first{-1};
        std::atomic<int> second{-1};
        std::thread caller;
        {
            SentCallGate::UiWait wait(gate);
            // The user-interface thread does not serve events here, as when
            // it waits for an engine thread to end.
            caller = std::thread([&] {
                first = gate.call([&] { ran = true; });
                second = gate.call([&] { ran = true; });
            });
            caller.join();
        }
        QCOMPARE(first.load(), 0);
        QCOMPARE(second.load(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void aCallQueuedBeforeTheWaitIsDroppedWhenTheWaitOpens() {
        SentCallGate gate;
        std::atomic<bool> ran{false};
        std::atomic<int> result{-1};
        std::thread caller([&] { result = gate.call([&] { ran = true; }); });
        // Let the call reach its wait without serving it.
        QThread::msleep(50);
        {
            SentCallGate::UiWait wait(gate);
            caller.join();
        }
        QCOMPARE(result.load(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        // The gate serves calls again once the wait is over.
        std::thread again([&] { result = gate.call([&] { ran = true; }); });
        QTRY_COMPARE(result.load(), 1);
        again.join();
        QVERIFY(ran);
    }

    void aClosedGateRunsNothing() {
        SentCallGate gate;
        gate.close();
        bool ran = false;
        QVERIFY(!gate.call([&] { ran = true; }));
        std::atomic<int> result{-1};
        std::thread caller([&] { result = gate.call([&] { ran = true; }); });
        caller.join();
        QCOMPARE(result.load(), 0);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(SentCallGateTest)
#include "sent_call_gate_test.moc"

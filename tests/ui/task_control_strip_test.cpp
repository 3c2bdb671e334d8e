// The task-control strip: how its buttons look over the session states,
// and that a click asks for its action only in the states it applies to.
#include "engine/run_state.h"
#include "engine/web_session.h"
#include "ui/task_control_strip.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace lumetta;
using namespace lumetta::ui;
using Button = TaskControlStrip::Button;

namespace {

constexpr int NO_SESSION = -1;

QString looks(const TaskControlStrip& strip) {
    QString text;
    for (Button which : {Button::Resume, Button::Suspend, Button::Cancel}) {
        text += strip.looksDisabled(which) ? u'-' : u'+';
    }
    return text;
}

} // namespace

class TaskControlStripTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsHaveTheirIdsAndTips() {
        TaskControlStrip strip;
        QCOMPARE(strip.button(Button::Resume)->objectName(), QStringLiteral("control1102"));
        QCOMPARE(strip.button(Button::Suspend)->objectName(), QStringLiteral("control1001"));
        QCOMPARE(strip.button(Button::Cancel)->objectName(), QStringLiteral("control1002"));
        QCOMPARE(strip.button(Button::Resume)->toolTip(), QStringLiteral("Resume download"));
        QCOMPARE(strip.button(Button::Suspend)->toolTip(), QStringLiteral("Suspend download"));
        QCOMPARE(strip.button(Button::Cancel)->toolTip(), QStringLiteral("Cancel download"));
        QVERIFY(!strip.button(Button::Resume)->icon().isNull());
    }

    // Looks as "resume suspend cancel", + normal and - disabled. Each state
    // is met once after a paused session (resume looks normal) and once
    // after a running one (resume looks disabled), since in states 0, 3
    // and 5 the resume button keeps the look it had.
    void looksFollowTheCurrentSession_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("afterPaused");
        QTest::addColumn<QString>("afterRunning");
        QTest::newRow("no session") << NO_SESSION << "---"
                                    << "---";
        QTest::newRow("0 stopped") << STATE_STOPPED << "+++"
                                   << "-++";
        QTest::newRow("1 running") << STATE_RUNNING << "-++"
                                   << "-++";
        QTest::newRow("2 paused") << STATE_PAUSED << "+-+"
                                  << "+-+";
        QTest::newRow("3 ready") << STATE_IDLE << "+++"
                                 << "-++";
        QTest::newRow("4 finished") << STATE_DOWNLOADED << "-++"
                                    << "-++";
        QTest::newRow("5 failed") << STATE_FAILED << "+++"
                                  << "-++";
    }

    void looksFollowTheCurrentSession() {
        QFETCH(int, state);
        QFETCH(QString, afterPaused);
        QFETCH(QString, afterRunning);
        TaskControlStrip strip;
        QCOMPARE(looks(strip), QStringLiteral("---"));
        TWebSession session(nullptr);
        const TWebSession* current = state == NO_SESSION ? nullptr : &session;
        const QIcon before = strip.button(Button::Cancel)->icon();

        session.setState(STATE_PAUSED);
        strip.refreshLooks(&session);
        session.setState(state);
        strip.refreshLooks(current);
        QCOMPARE(looks(strip), afterPaused);

        session.setState(STATE_RUNNING);
        strip.refreshLooks(&session);
        session.setState(state);
        strip.refreshLooks(current);
        QCOMPARE(looks(strip), afterRunning);

        // The look is the image the button shows.
        const bool cancelChanged =
            strip.button(Button::Cancel)->icon().cacheKey() != before.cacheKey();
        QCOMPARE(cancelChanged, current != nullptr);
    }

    // Which buttons ask for their action, as "resume suspend cancel" with 1
    // for a request and 0 for none.
    void clicksActOnlyInTheirStates_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("asked");
        QTest::newRow("no session") << NO_SESSION << "000";
        QTest::newRow("0 stopped") << STATE_STOPPED << "001";
        QTest::newRow("1 running") << STATE_RUNNING << "011";
        QTest::newRow("2 paused") << STATE_PAUSED << "101";
        QTest::newRow("3 ready") << STATE_IDLE << "011";
        QTest::newRow("4 finished") << STATE_DOWNLOADED << "001";
        QTest::newRow("5 failed") << STATE_FAILED << "001";
    }

    void clicksActOnlyInTheirStates() {
        QFETCH(int, state);
        QFETCH(QString, asked);
        TaskControlStrip strip;
        TWebSession session(nullptr);
        session.setState(state == NO_SESSION ? STATE_PAUSED : state);
        strip.setCurrentSession(state == NO_SESSION ? nullptr : &session);
        // The looks do not decide: every button looks normal here.
        session.setState(STATE_STOPPED);
        strip.refreshLooks(&session);
        session.setState(state == NO_SESSION ? STATE_PAUSED : state);

        QSignalSpy resume(&strip, &TaskControlStrip::resumeRequested);
        QSignalSpy suspend(&strip, &TaskControlStrip::suspendRequested);
        QSignalSpy cancel(&strip, &TaskControlStrip::cancelRequested);
        strip.show();
        for (Button which : {Button::Resume, Button::Suspend, Button::Cancel}) {
            QTest::mouseClick(strip.button(which), Qt::LeftButton);
        }
        const QString got = QString::number(resume.size()) + QString::number(suspend.size()) +
                            QString::number(cancel.size());
        QCOMPARE(got, asked);
        for (const QSignalSpy* spy : {&resume, &suspend, &cancel}) {
            if (!spy->isEmpty()) {
                QCOMPARE(spy->at(0).at(0).value<TWebSession*>(), &session);
            }
        }
    }
};

QTEST_MAIN(TaskControlStripTest)
#include "task_control_strip_test.moc"

/*
 * Drives a restartable timer with a fake clock, first by asking it directly whether it is due,
 * then through its own wake-ups in the event loop.
 */
#include "app/QuietTimer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

using namespace talvor;

class QuietTimerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firesOnceAfterTheLastRestart()
    {
        test::FakeClock clock;
        QuietTimer timer(clock, 0.4);
        QSignalSpy fired(&timer, &QuietTimer::elapsed);

        timer.restart();
        clock.advance(0.3);
        timer.restart();
        // The restart at 0.3 s moves the due time from 0.4 s to 0.7 s, so nothing may fire at 0.69
        // s.
        clock.advance(0.39);
        timer.checkDue();
        QCOMPARE(fired.size(), 0);
        QVERIFY(timer.isPending());

        clock.advance(0.01);
        timer.checkDue();
        QCOMPARE(fired.size(), 1);
        QVERIFY(!timer.isPending());
        timer.checkDue();
        QCOMPARE(fired.size(), 1);
    }

    void theWakeUpReadsTheClock()
    {
        test::FakeClock clock;
        QuietTimer timer(clock, 0.05);
        QSignalSpy fired(&timer, &QuietTimer::elapsed);
        timer.restart();
        // The timer wakes after 50 ms, finds the clock standing still and waits again.
        QVERIFY(!fired.wait(150));
        // The clock now reaches the interval; the signal still needs the event loop that the wait
        // below runs.
        clock.advance(0.05);
        QVERIFY(fired.wait(150));
        QCOMPARE(fired.size(), 1);
    }
};

TALVOR_TEST_MAIN(QuietTimerTest)
#include "tst_quiettimer.moc"

/*
 * Checks the center that shows one toast at a time and hides it once its time is up. Showing sets
 * the message, symbol and error flag, replaces the toast before it and starts a new display time.
 * Hiding depends on the clock alone: hideExpired removes the toast only when its time has passed,
 * whether a test calls it or the center's own timer fires. With a fake clock the tests move time
 * themselves and need not wait it out.
 */
#include "shell/model/ToastCenter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTimer>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class ToastCenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsEmpty()
    {
        ToastCenter toasts;
        QVERIFY(!toasts.current());
        // With no toast there is nothing to expire, and the call must cope with that.
        toasts.hideExpired();
        QVERIFY(!toasts.current());
    }

    void symbolFollowsErrorFlagUnlessGiven_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<std::optional<QString>>("icon");
        QTest::addColumn<QString>("shown");

        QTest::newRow("confirmation") << false << std::optional<QString>() << u"checkmark.circle.fill"_s;
        QTest::newRow("error") << true << std::optional<QString>() << u"exclamationmark.triangle.fill"_s;
        // A given symbol wins over the one chosen from the error flag, while the flag itself stays
        // set.
        QTest::newRow("own symbol on an error") << true << std::optional(u"link"_s) << u"link"_s;
    }

    void symbolFollowsErrorFlagUnlessGiven()
    {
        QFETCH(bool, isError);
        QFETCH(std::optional<QString>, icon);
        QFETCH(QString, shown);

        ToastCenter toasts;
        toasts.show(u"Note linked to the task"_s, isError, icon);

        QCOMPARE(toasts.current()->icon, shown);
        QCOMPARE(toasts.current()->isError, isError);
        QCOMPARE(toasts.current()->message, u"Note linked to the task"_s);
    }

    void displayTimeFollowsErrorFlag_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<double>("seconds");

        QTest::newRow("confirmation") << false << 2.2;
        QTest::newRow("error") << true << 3.5;
    }

    void displayTimeFollowsErrorFlag()
    {
        QFETCH(bool, isError);
        QFETCH(double, seconds);

        // Declared before the center, so the clock is destroyed after it.
        FakeClock clock;
        ToastCenter toasts(clock);
        QSignalSpy changed(&toasts, &ToastCenter::currentChanged);
        toasts.show(u""_s, isError);

        // For a confirmation this is 2.19 s, so the toast must stay; the next 0.01 s brings it to
        // the full 2.2 s, which is enough to hide it.
        clock.advance(seconds - 0.01);
        toasts.hideExpired();
        QVERIFY(toasts.current());
        clock.advance(0.01);
        toasts.hideExpired();
        QVERIFY(!toasts.current());
        // One notification for showing and one for hiding; the early hideExpired adds none.
        QCOMPARE(changed.size(), 2);
    }

    void newerToastReplacesAndGetsItsOwnTime()
    {
        FakeClock clock;
        ToastCenter toasts(clock);
        QSignalSpy changed(&toasts, &ToastCenter::currentChanged);
        toasts.show(u"Couldn't save the link"_s, true);
        const QUuid first = toasts.current()->id;

        clock.advance(1);
        // Shown at 1 s, the confirmation is due at 1 + 2.2 = 3.2 s. It is still there at 3.1 s and
        // gone at 3.2 s, before the error's own 3.5 s.
        toasts.show(u"Note linked to the task"_s, false);
        QVERIFY(toasts.current()->id != first);
        QCOMPARE(changed.size(), 2);

        // The first toast's time has passed, the second's not.
        clock.advance(2.1);
        toasts.hideExpired();
        QCOMPARE(toasts.current()->message, u"Note linked to the task"_s);

        // The confirmation's shorter time counts from its own show, not the error's longer one.
        clock.advance(0.1);
        toasts.hideExpired();
        QVERIFY(!toasts.current());
        QCOMPARE(changed.size(), 3);
    }

    void showingTheSameTextAgainNotifies()
    {
        ToastCenter toasts;
        QSignalSpy changed(&toasts, &ToastCenter::currentChanged);
        toasts.show(u"Done"_s, false);
        toasts.show(u"Done"_s, false);
        // Equal text does not merge: each show counts as a new toast and is announced.
        QCOMPARE(changed.size(), 2);
    }

    void hidesOnItsOwnTimer()
    {
        // The center's own timer hides the toast, the clock deciding: fired early, it waits
        // again for the time left. The test only makes the timer fire now.
        FakeClock clock;
        ToastCenter toasts(clock);
        // Found as a child object, so the timer must stay parented to the center for this test to
        // reach it.
        QTimer *const timer = toasts.findChild<QTimer *>();
        QVERIFY(timer);
        toasts.show(u"Done"_s, false);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2200);

        clock.advance(1);
        // Restarting with 0 also sets the interval to 0, so an interval above 0 afterwards proves
        // that the handler ran and set the timer again. After 1 s of 2.2 s, 1200 ms are left, give
        // or take one for rounding.
        timer->start(0);
        QTRY_VERIFY(timer->interval() > 0);
        QVERIFY(timer->isActive());
        QVERIFY(qAbs(timer->interval() - 1200) <= 1);
        QVERIFY(toasts.current());

        // Now 1 + 1.2 = 2.2 s have passed, so the same firing hides the toast and leaves the timer
        // stopped.
        clock.advance(1.2);
        timer->start(0);
        QTRY_VERIFY(!toasts.current());
        QVERIFY(!timer->isActive());
    }
};

TALVOR_TEST_MAIN(ToastCenterTest)
#include "tst_toastcenter.moc"

/*
 * Drives the focus control through its button and popover, against a real timer on a fake clock,
 * and checks that the control and the timer agree. Apart from the rounding test, each test builds
 * its own Focus fixture, so no countdown or chosen length carries over. Tests click the button to
 * open the popover, fetch its widgets by object name through part(), and then read back labels,
 * symbols or timer state. Time moves only by advancing the clock, followed by a call to tick().
 */
#include "calendar/canvas/view/FocusControl.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "shell/focus/PomodoroTimer.h"
#include "toolkit/ToolBarButton.h"
#include "store/gateway/NotificationService.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingNotificationServer.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The control in a window over the real timer, whose notifications go to a server of the
// test's own on a private bus.
struct Focus {
    // Member order matters. Members are built top to bottom, and centerOptions() uses folder and
    // clock while center is being built, so both must stand above it. Destruction runs in reverse,
    // so the window goes before the timer that the control was given.
    FakeClock clock{Date(760'000'000)};
    PrivateSessionBus bus;
    RecordingNotificationServer server{bus.connect(u"server"_s), {u"body"_s}};
    QTemporaryDir folder;
    UserNotificationCenter center{centerOptions(), bus.connect(u"program"_s)};
    NotificationService notifications{center, clock};
    PomodoroTimer timer{notifications, [] {}, clock};
    QWidget window;
    FocusControl *control = new FocusControl(timer, window, &window);

    Focus()
    {
        window.resize(600, 400);
        window.show();
        // QVERIFY would only return from the constructor and let the test body run on, so a window
        // that fails to appear aborts the run instead.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
    }

    UserNotificationCenterOptions centerOptions()
    {
        UserNotificationCenterOptions options;
        options.stateFilePath = folder.filePath(u"notifications.json"_s);
        options.clock = &clock;
        options.checkInterval = std::chrono::hours(1);
        // Grants permission at once, so no test waits for an answer.
        options.authorizer = [](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return true; };
        return options;
    }

    // Returns null when the popover has no content or no child has that name and type. Buttons are
    // the default type, so labels, sliders and plain widgets must name theirs.
    template <typename T = QAbstractButton>
    T *part(const QString &name)
    {
        // processEvents() alone does not carry out deleteLater() calls made outside a running
        // event loop. Sending those events first keeps findChild() from returning a widget that is
        // already due for deletion. A pointer from an earlier call may therefore dangle after this
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QWidget *content = control->popover()->content();
        return content ? content->findChild<T *>(name) : nullptr;
    }
};

} // namespace

class FocusControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void idleStartsACountdown()
    {
        Focus f;
        QCOMPARE(f.control->button()->symbol(), u"timer"_s);
        QCOMPARE(f.control->button()->toolTip(), u"Focus timer"_s);
        f.control->button()->click();
        QVERIFY(f.control->popover()->isOpen());
        QVERIFY(f.part(u"calendar.focus.preset.30"_s));
        QCOMPARE(f.part<QLabel>(u"calendar.focus.length"_s)->text(), u"30 minutes"_s);
        f.part(u"calendar.focus.preset.20"_s)->click();
        QCOMPARE(f.control->minutes(), 20);
        // 37 is nearer to 35 than to 40, so the control's length snaps to 35.
        f.part<QSlider>(u"calendar.focus.slider"_s)->setValue(37);
        QCOMPARE(f.control->minutes(), 35);
        QCOMPARE(f.part<QLabel>(u"calendar.focus.length"_s)->text(), u"35 minutes"_s);
        f.part(u"calendar.focus.start"_s)->click();
        QVERIFY(!f.control->popover()->isOpen());
        QVERIFY(f.timer.running());
        // The total is in seconds: 35 minutes give 2100.
        QCOMPARE(f.timer.total(), 35 * 60.0);
        QCOMPARE(f.control->button()->symbol(), u"timer.circle.fill"_s);
        QCOMPARE(f.control->button()->toolTip(), u"35:00"_s);
    }

    // The six presets stand side by side inside the form, none over its neighbour.
    void thePresetsFitSideBySide()
    {
        Focus f;
        f.control->button()->click();
        QVERIFY(f.part(u"calendar.focus.preset.10"_s));
        QWidget *form = f.part(u"calendar.focus.preset.10"_s)->parentWidget();
        QCOMPARE(form->objectName(), u"calendar.focus.idle"_s);
        const QRect inside = form->contentsRect().marginsRemoved(form->layout()->contentsMargins());
        // One pixel left of the area, so the first pill may start exactly on its edge.
        // QRect::right() is the last pixel inside, so pills that touch also pass: one covering 0
        // to 39 allows the next at 40.
        int previousRight = inside.left() - 1;
        for (int preset : {10, 20, 30, 40, 50, 60}) {
            QAbstractButton *pill = f.part(u"calendar.focus.preset.%1"_s.arg(preset));
            QVERIFY(pill);
            // Mapped to the form's coordinates, the same ones that inside uses.
            const QRect place(pill->mapTo(form, QPoint()), pill->size());
            QVERIFY2(place.left() > previousRight, qPrintable(u"%1 overlaps its neighbour"_s.arg(preset)));
            QVERIFY2(inside.contains(place), qPrintable(u"%1 leaves the form"_s.arg(preset)));
            previousRight = place.right();
        }
    }

    void sliderValuesRoundToFiveMinutes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("minutes");
        // A tie goes up: 37.5 is 7.5 steps of five, which becomes 8 steps, or 40.
        QTest::newRow("37.5") << 37.5 << 40;
        QTest::newRow("32.4") << 32.4 << 30;
        QTest::newRow("5") << 5.0 << 5;
    }

    void sliderValuesRoundToFiveMinutes()
    {
        QFETCH(double, value);
        QFETCH(int, minutes);
        QCOMPARE(FocusControl::minutesFromSlider(value), minutes);
    }

    void activeFormPausesResumesAndStops()
    {
        Focus f;
        f.timer.start(10);
        // 450 of the 600 seconds pass, leaving 150, shown as 02:30.
        f.clock.advance(450);
        f.timer.tick();
        f.control->button()->click();
        QVERIFY(f.part<QWidget>(u"calendar.focus.ring"_s));
        QCOMPARE(f.part<QLabel>(u"calendar.focus.remaining"_s)->text(), u"02:30"_s);
        QAbstractButton *pause = f.part(u"calendar.focus.pauseResume"_s);
        QCOMPARE(pause->toolTip(), u"Pause"_s);
        pause->click();
        QVERIFY(!f.timer.running());
        // Looked up afresh, since part() may have deleted the earlier button.
        QCOMPARE(f.part(u"calendar.focus.pauseResume"_s)->toolTip(), u"Resume"_s);
        // A paused countdown still counts as active: the button keeps the filled symbol and the
        // remaining time.
        QCOMPARE(f.control->button()->symbol(), u"timer.circle.fill"_s);
        QCOMPARE(f.control->button()->toolTip(), u"02:30"_s);
        f.part(u"calendar.focus.pauseResume"_s)->click();
        QVERIFY(f.timer.running());
        // Stop leaves the popover open on the idle form, the chosen length kept.
        f.control->setMinutes(50);
        f.part(u"calendar.focus.stop"_s)->click();
        QVERIFY(f.control->popover()->isOpen());
        QVERIFY(f.part(u"calendar.focus.start"_s));
        // 50 differs from both the initial 30 and the 10 minutes just run, so the label can only
        // come from setMinutes().
        QCOMPARE(f.part<QLabel>(u"calendar.focus.length"_s)->text(), u"50 minutes"_s);
        QCOMPARE(f.control->button()->symbol(), u"timer"_s);
    }

    void aCountdownThatEndsTurnsThePopoverIdle()
    {
        Focus f;
        f.timer.start(1);
        f.control->button()->click();
        QVERIFY(f.part(u"calendar.focus.stop"_s));
        // One second past the full minute. The popover stays open throughout, so the form has to
        // change in place.
        f.clock.advance(61);
        f.timer.tick();
        QVERIFY(f.part(u"calendar.focus.start"_s));
    }
};

TALVOR_TEST_MAIN(FocusControlTest)
#include "tst_focuscontrol.moc"

/*
 * Drives the saver with real widgets but a clock moved by hand: attaching a window applies the
 * stored frame, later moves and resizes make a save pending, and the save is written once the
 * window has been still long enough or is closed. Window events arrive through the event loop, so
 * the tests wait for their effect before they advance the clock or look at the saver.
 */
#include "platform/defaults/UserDefaults.h"
#include "shell/window/WindowFrame.h"
#include "shell/window/WindowFrameSaver.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // defaults file in it, and the saver is made from the defaults and the clock.
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(u"defaults.json"_s)};
    FakeClock clock;
    WindowFrameSaver saver{defaults, clock};

    std::optional<QString> stored() const { return defaults.string(WindowFrameSaver::defaultsKey); }
    // Shows the window and lets the desktop's first moves and the save they cause pass.
    void settle(QWidget &window)
    {
        window.show();
        // On failure this returns from settle() only, not from the calling test.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        saver.saveNow();
    }
    // Call it before attach(), which is where the stored frame is applied.
    void store(const QString &text) { QVERIFY(defaults.set(WindowFrameSaver::defaultsKey, text)); }
};

} // namespace

class WindowFrameSaverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchCentresTheDefaultSize()
    {
        Fixture f;
        QWidget window;
        f.saver.attach(&window);

        // A small screen limits each side by itself: a default of 1180 by 770 on 800 by 800
        // becomes 800 by 770.
        QCOMPARE(window.size(), WindowFrame::defaultSize.boundedTo(QGuiApplication::primaryScreen()->availableSize()));
        QCOMPARE(window.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
        // Placing the window in attach() must not count as a change by the user.
        QVERIFY(!f.saver.isSavePending());
    }

    void storedFrameOnScreenIsApplied()
    {
        Fixture f;
        f.store(u"{{40, 30}, {500, 400}}"_s);
        QWidget window;
        f.saver.attach(&window);
        QCOMPARE(window.geometry(), QRect(40, 30, 500, 400));
    }

    void frameOffEveryScreenIsCentred()
    {
        Fixture f;
        f.store(u"{{-5000, 30}, {500, 400}}"_s);
        QWidget window;
        f.saver.attach(&window);
        QCOMPARE(window.size(), QSize(500, 400));
        QCOMPARE(window.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    }

    void savesOnceTheWindowIsStill()
    {
        Fixture f;
        f.store(u"{{40, 30}, {500, 400}}"_s);
        QWidget window;
        f.saver.attach(&window);
        f.settle(window);
        QCOMPARE(f.stored(), u"{{40, 30}, {500, 400}}"_s);

        window.move(60, 30);
        // The move has to be noticed before the clock advances, or its wait would start late.
        QTRY_VERIFY(f.saver.isSavePending());
        f.clock.advance(0.2);
        window.resize(520, 400);
        QTRY_COMPARE(window.size(), QSize(520, 400));
        // The resize restarted the wait: 0.49 s have passed since the move but only 0.29 s since
        // the resize, so nothing is written. The next 0.01 s completes 0.3 s.
        f.clock.advance(0.29);
        f.saver.checkSaveDue();
        QCOMPARE(f.stored(), u"{{40, 30}, {500, 400}}"_s);

        f.clock.advance(0.01);
        f.saver.checkSaveDue();
        QVERIFY(!f.saver.isSavePending());
        QCOMPARE(f.stored(), WindowFrame::format(window.geometry()));
        QCOMPARE(WindowFrame::parse(*f.stored())->size(), QSize(520, 400));
    }

    void closeSavesAtOnce()
    {
        Fixture f;
        QWidget window;
        f.saver.attach(&window);
        window.setGeometry(70, 80, 640, 480);
        window.show();
        window.close();
        // The clock has not moved and checkSaveDue() was not called, so the close alone must have
        // written the frame.
        QVERIFY(!f.saver.isSavePending());
        QCOMPARE(f.stored(), WindowFrame::format(window.geometry()));
    }

    void followsOnlyTheWindowAttachedLast()
    {
        Fixture f;
        f.store(u"{{40, 30}, {500, 400}}"_s);
        QWidget first;
        QWidget second;
        f.saver.attach(&first);
        f.settle(first);
        f.saver.attach(&second);
        QCOMPARE(second.geometry(), QRect(40, 30, 500, 400));
        f.settle(second);

        first.move(90, 90);
        QTRY_COMPARE(first.pos(), QPoint(90, 90));
        QVERIFY(!f.saver.isSavePending());
        second.move(10, 20);
        QTRY_VERIFY(f.saver.isSavePending());

        // Attaching the followed window again restores nothing.
        f.saver.attach(&second);
        // The stored frame is still the one at (40, 30), as the move is only pending; a second
        // restore would throw the window back there.
        QCOMPARE(second.pos(), QPoint(10, 20));
        QCOMPARE(f.saver.attached(), &second);
    }
};

TALVOR_TEST_MAIN(WindowFrameSaverTest)
#include "tst_windowframesaver.moc"

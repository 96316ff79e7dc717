#include "platform/desktop/FirstPaintWatch.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

using talvor::FirstPaintWatch;

namespace {
// Counts the paints it has finished.
class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int painted = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++painted; }
};
} // namespace

class TestFirstPaintWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The paint of a widget it waits for ends it, once; other widgets' paints do not.
    void endsAtTheFirstPaintItWaitsFor()
    {
        QWidget window;
        auto *other = new QWidget(&window);
        auto *awaited = new CountingWidget(&window);
        other->setGeometry(0, 0, 50, 50);
        awaited->setGeometry(50, 0, 50, 50);
        awaited->hide();
        window.resize(100, 50);
        int calls = 0;
        int paintedBefore = 0;
        QPointer<FirstPaintWatch> watch = new FirstPaintWatch(
            [awaited](const QWidget &widget) { return &widget == awaited; },
            [&] {
                ++calls;
                paintedBefore = awaited->painted;
            });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QCOMPARE(calls, 0);

        awaited->show();
        QTRY_COMPARE(calls, 1);
        // Called once the paint had ended.
        QCOMPARE(paintedBefore, 1);
        QTRY_VERIFY(!watch);
        awaited->repaint();
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    // A watch that times the frame ends before the work an earlier paint of the same frame let
    // go; watches of one turn end in the order their paints came.
    void aTimingWatchGoesBeforeTheWorkThePaintLetGo()
    {
        QWidget window;
        auto *first = new QWidget(&window);
        auto *second = new QWidget(&window);
        first->setGeometry(0, 0, 50, 50);
        second->setGeometry(50, 0, 50, 50);
        window.resize(100, 50);
        QStringList ended;
        const auto watch = [&ended](QWidget *painted, const QString &name, FirstPaintWatch::Turn turn) {
            new FirstPaintWatch([painted](const QWidget &widget) { return &widget == painted; },
                                [&ended, name] { ended.append(name); }, -1, nullptr, turn);
        };
        watch(first, u"work"_qs, FirstPaintWatch::Turn::AfterQueued);
        watch(second, u"more work"_qs, FirstPaintWatch::Turn::AfterQueued);
        watch(second, u"timing"_qs, FirstPaintWatch::Turn::BeforeQueued);
        window.show();
        QTRY_COMPARE(ended.size(), 3);
        QCOMPARE(ended, (QStringList{u"timing"_qs, u"work"_qs, u"more work"_qs}));
    }

    // With nothing it waits for painted, the deadline ends it; without one it waits on.
    void theDeadlineEndsAWaitForAHiddenWindow()
    {
        QWidget hidden;
        int calls = 0;
        QElapsedTimer clock;
        clock.start();
        new FirstPaintWatch([](const QWidget &) { return true; }, [&] { ++calls; }, 100);
        auto waiting = std::make_unique<FirstPaintWatch>(
            [&hidden](const QWidget &widget) { return &widget == &hidden; }, [&] { ++calls; });
        QTRY_COMPARE(calls, 1);
        QVERIFY(clock.elapsed() >= 100);
        QTest::qWait(150);
        QCOMPARE(calls, 1);
    }

    // A watch that goes with its parent never calls.
    void goesWithItsParent()
    {
        QWidget window;
        int calls = 0;
        {
            QObject parent;
            new FirstPaintWatch([](const QWidget &) { return true; }, [&] { ++calls; }, 0, &parent);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }
};

TALVOR_TEST_MAIN(TestFirstPaintWatch)
#include "tst_firstpaintwatch.moc"

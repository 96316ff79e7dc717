/*
 * Checks that WorkAhead runs each item exactly once and before the taker goes on with it, and that
 * it keeps to the number of helpers it was given. Both tests drive it through `takeInOrder`, which
 * asks for items a stretch ahead and then awaits them one by one, while atomic counters note how
 * often an item ran. The tests resize the global thread pool, which the whole process shares, so a
 * guard puts its size back however a test ends.
 */
#include "notes/records/WorkAhead.h"
#include "tests/support/TestMain.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <vector>

using talvor::WorkAhead;

namespace {

// Takes the `count` items of `ahead` in order, helpers started a stretch ahead, as a fill does,
// calling `taken` with each once it is done.
void takeInOrder(WorkAhead &ahead, int count, const std::function<void(int)> &taken)
{
    // With 700 items, step 0 asks for 64 to 127 and step 64 for 128 to 191, so a stretch is asked
    // for well before it is taken. Step 640 asks for 704 to 767, wholly past the end: startOn has
    // to accept ranges beyond `count`, also when `count` is 0.
    constexpr int stretch = 64;
    ahead.startOn(0, stretch);
    for (int i = 0; i < count; ++i) {
        if (i % stretch == 0)
            ahead.startOn(i + stretch, i + 2 * stretch);
        ahead.await(i);
        taken(i);
    }
}

} // namespace

class WorkAheadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every item is done once and before the taker goes on with it, on a pool of one thread
    // (where waiting for queued pool work from inside the pool never ends), of several, and of
    // several that are all busy.
    void everyItemIsDoneOnceBeforeItIsTaken_data()
    {
        QTest::addColumn<int>("poolThreads");
        QTest::addColumn<bool>("fromThePool");
        QTest::addColumn<bool>("poolBusy");
        QTest::addColumn<int>("count");

        QTest::newRow("one thread, from the pool") << 1 << true << false << 700;
        QTest::newRow("one thread, from the main thread") << 1 << false << false << 700;
        QTest::newRow("four threads, from the pool") << 4 << true << false << 700;
        QTest::newRow("four threads, from the main thread") << 4 << false << false << 700;
        QTest::newRow("four threads, all busy") << 4 << false << true << 300;
        QTest::newRow("nothing") << 4 << false << false << 0;
    }
    void everyItemIsDoneOnceBeforeItIsTaken()
    {
        QFETCH(int, poolThreads);
        QFETCH(bool, fromThePool);
        QFETCH(bool, poolBusy);
        QFETCH(int, count);

        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(poolThreads);
        // A failed check returns from the test at once, so a last line could not be relied on to
        // restore the size.
        const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });
        std::atomic<bool> release = false;
        std::vector<QFuture<void>> blockers;
        if (poolBusy) {
            for (int i = 0; i < poolThreads; ++i)
                blockers.push_back(QtConcurrent::run([&release] {
                    while (!release)
                        QThread::msleep(1);
                }));
        }
        // Guards run in reverse order, so the blockers end before the pool size is restored. Until
        // the test function returns they occupy all four threads, which leaves the 300 items to
        // the taker itself.
        const auto unblock = qScopeGuard([&] {
            release = true;
            for (QFuture<void> &blocker : blockers)
                blocker.waitForFinished();
        });

        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::atomic<int> takenUndone = 0;
        const auto take = [&] {
            WorkAhead ahead(count, [&](qsizetype i) { ++runs[static_cast<size_t>(i)]; });
            takeInOrder(ahead, count, [&](int i) {
                // Counted here and checked later: this may run on a pool thread, and a failing
                // QCOMPARE would leave just the lambda, not the test.
                if (runs[static_cast<size_t>(i)] != 1)
                    ++takenUndone;
            });
        };
        if (fromThePool) {
            QFuture<void> nested = QtConcurrent::run(take);
            // The bounded wait turns a deadlock into a failed check after 10 seconds instead of a
            // test that hangs.
            QVERIFY(QTest::qWaitFor([&nested] { return nested.isFinished(); }, 10000));
        } else {
            take();
        }
        QCOMPARE(takenUndone.load(), 0);
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[static_cast<size_t>(i)].load(), 1);
    }

    // However many items and free pool threads there are, no more helpers run at once than
    // asked, and every item is still done once.
    void helpersStayWithinTheirNumber_data()
    {
        QTest::addColumn<int>("mostHelpers");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void helpersStayWithinTheirNumber()
    {
        QFETCH(int, mostHelpers);
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // Eight threads exceed the three helpers of the largest row, so the limit measured is that
        // of `mostHelpers`, not of the pool.
        pool->setMaxThreadCount(8);
        const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });

        constexpr int count = 400;
        const Qt::HANDLE taker = QThread::currentThreadId();
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::atomic<int> helping = 0;
        std::atomic<int> mostAtOnce = 0;
        WorkAhead ahead(count, [&](qsizetype i) {
            // The taker may do items itself, and those must not count as help. With `mostHelpers`
            // 0 it does all 400.
            const bool helper = QThread::currentThreadId() != taker;
            if (helper) {
                const int now = ++helping;
                // Raises the maximum without a lock. A failed exchange reloads `seen`: with `now`
                // 3 and `seen` 2 it tries again, but once another helper has stored 3 the loop
                // ends.
                for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                // Keeps the helper busy for a moment, so that helpers overlap and one too many
                // would show.
                QThread::usleep(200);
            }
            ++runs[static_cast<size_t>(i)];
            if (helper)
                --helping;
        }, mostHelpers);
        takeInOrder(ahead, count, [](int) {});
        QVERIFY(mostAtOnce <= mostHelpers);
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[static_cast<size_t>(i)].load(), 1);
    }
};

TALVOR_TEST_MAIN(WorkAheadTest)
#include "tst_workahead.moc"

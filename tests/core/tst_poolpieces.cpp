/*
 * Splits a range of indexes into pieces with runPoolPieces and counts how often each index is
 * worked and how long the longest piece gets. The same work is started either directly or from a
 * task on the global pool, whose thread count is changed for the row and restored afterwards.
 */
#include "core/async/PoolPieces.h"
#include "tests/support/TestMain.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <vector>

using talvor::runPoolPieces;

class PoolPiecesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every index is worked once, from the main thread and from inside a pool task, on a pool of
    // one thread (where a nested wait for queued pool work never ends) and of several.
    void everyPieceRunsOnce_data()
    {
        QTest::addColumn<int>("poolThreads");
        QTest::addColumn<bool>("fromThePool");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pieceSize");

        QTest::newRow("one thread, from the pool") << 1 << true << 1000 << 7;
        QTest::newRow("one thread, from the main thread") << 1 << false << 1000 << 7;
        QTest::newRow("four threads, from the pool") << 4 << true << 1000 << 7;
        QTest::newRow("four threads, from the main thread") << 4 << false << 1000 << 1;
        QTest::newRow("one piece") << 4 << true << 5 << 256;
        QTest::newRow("nothing") << 4 << false << 0 << 256;
    }

    void everyPieceRunsOnce()
    {
        QFETCH(int, poolThreads);
        QFETCH(bool, fromThePool);
        QFETCH(int, count);
        QFETCH(int, pieceSize);

        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(poolThreads);
        // The global pool outlives this row, and a failed check returns early, so the restore
        // hangs on leaving the scope.
        const auto restore = qScopeGuard([pool, threads] { pool->setMaxThreadCount(threads); });

        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::atomic<int> longest = 0;
        const auto work = [&] {
            runPoolPieces(count, pieceSize, [&](qsizetype begin, qsizetype end) {
                int length = static_cast<int>(end - begin);
                // Keeps the maximum across threads. A failed exchange reloads `seen`, so a thread
                // with length 6 stops once another has stored 7.
                for (int seen = longest.load(); length > seen && !longest.compare_exchange_weak(seen, length);) {
                }
                for (qsizetype index = begin; index < end; ++index)
                    ++runs[static_cast<size_t>(index)];
            });
        };
        if (fromThePool) {
            QFuture<void> nested = QtConcurrent::run(work);
            // The time limit turns a nested wait that never ends into a failed check after ten
            // seconds.
            QVERIFY(QTest::qWaitFor([&nested] { return nested.isFinished(); }, 10000));
        } else {
            work();
        }
        for (int index = 0; index < count; ++index)
            QCOMPARE(runs[static_cast<size_t>(index)].load(), 1);
        // 1000 indexes in pieces of 7 can't divide evenly, so a shorter piece is allowed but a
        // longer one isn't.
        QVERIFY(longest <= pieceSize);
    }
};

TALVOR_TEST_MAIN(PoolPiecesTest)
#include "tst_poolpieces.moc"

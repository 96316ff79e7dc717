#include "core/async/SerialQueue.h"
#include "tests/support/TestMain.h"

#include <QThread>

#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

using talvor::SerialQueue;

class SerialQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A thread that waits for a call still queued behind another must not run it itself: the
    // call would run out of the queue's order and off the queue's thread.
    void aWaitedCallRunsInItsTurnOnTheQueue()
    {
        SerialQueue queue;
        std::binary_semaphore released(0);
        std::mutex lock;
        std::vector<int> order;
        QFuture<void> first = queue.submit([&] {
            released.acquire();
            std::lock_guard guard(lock);
            order.push_back(1);
        });
        QFuture<Qt::HANDLE> second = queue.submit([&] {
            std::lock_guard guard(lock);
            order.push_back(2);
            return QThread::currentThreadId();
        });
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released.release();
        });
        const Qt::HANDLE ranOn = second.result();
        releaser.join();
        first.waitForFinished();
        QCOMPARE(order, (std::vector<int>{1, 2}));
        QVERIFY(ranOn != QThread::currentThreadId());
    }
};

TALVOR_TEST_MAIN(SerialQueueTest)
#include "tst_serialqueue.moc"

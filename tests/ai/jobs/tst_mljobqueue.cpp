#include "ai/jobs/MLJobQueue.h"
#include "ai/models/CancelFlag.h"
#include "core/async/BlockingWait.h"
#include "tests/support/TestMain.h"

#include <QCoroTimer>
#include <QTimer>

using namespace talvor;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using State = MLJobQueue::JobState;

QCoro::Task<int> after(std::chrono::milliseconds delay, int value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    co_return value;
}

QList<State> states(const MLJobQueue &queue)
{
    QList<State> result;
    for (const MLJobQueue::Job &job : queue.jobs())
        result.append(job.state);
    return result;
}

} // namespace

class TestMLJobQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Jobs run one at a time in submission order; the second waits queued until the first is
    // finished, whatever their kinds.
    void jobsRunOneAtATimeInOrder()
    {
        MLJobQueue queue(10s);
        QStringList log;
        QList<QList<State>> seen;
        auto operation = [&](QString name, std::chrono::milliseconds delay) {
            return [&, name, delay](JobScope) -> QCoro::Task<int> {
                log.append(name + u" start"_s);
                seen.append(states(queue));
                QCoro::Task<int> waiting = after(delay, 0);
                co_await waiting;
                log.append(name + u" end"_s);
                co_return int(name.size());
            };
        };
        QCoro::Task<int> first = queue.run(u"A"_s, MLJobQueue::Kind::Transcription, operation(u"a"_s, 60ms));
        QCoro::Task<int> second = queue.run(u"B"_s, MLJobQueue::Kind::Processing, operation(u"bb"_s, 0ms));
        QCOMPARE(states(queue), (QList<State>{State::Running, State::Queued}));
        QCOMPARE(waitForTask(second), 2);
        QCOMPARE(waitForTask(first), 1);
        QCOMPARE(log, (QStringList{u"a start"_s, u"a end"_s, u"bb start"_s, u"bb end"_s}));
        QCOMPARE(seen.last(), (QList<State>{State::Finished, State::Running}));
        QCOMPARE(states(queue), (QList<State>{State::Finished, State::Finished}));
        QCOMPARE(queue.jobs().first().title, u"A"_s);
        QCOMPARE(queue.jobs().first().kind, MLJobQueue::Kind::Transcription);
    }

    // A submission from inside a running job runs at once, without a job of its own.
    void aNestedSubmissionRunsInsideItsJob()
    {
        MLJobQueue queue(10s);
        QCoro::Task<int> outer = queue.run(u"outer"_s, MLJobQueue::Kind::Processing, [&queue](JobScope scope) -> QCoro::Task<int> {
            QCoro::Task<int> inner = queue.run(
                u"inner"_s, MLJobQueue::Kind::Processing, [](JobScope) { return after(0ms, 41); }, scope);
            const int value = co_await inner;
            co_return value + int(queue.jobs().size());
        });
        QCOMPARE(waitForTask(outer), 42);
        QCOMPARE(queue.jobs().size(), 1);
    }

    // A finished job leaves the list after the delay; the others keep their order, and a
    // state change for a job no longer listed changes nothing.
    void finishedJobsLeaveAfterTheDelay()
    {
        MLJobQueue queue(100ms);
        QCoro::Task<int> first = queue.run(u"1"_s, MLJobQueue::Kind::Processing, [](JobScope) { return after(0ms, 1); });
        QCoro::Task<int> second = queue.run(u"2"_s, MLJobQueue::Kind::Processing, [](JobScope) { return after(300ms, 2); });
        QCOMPARE(waitForTask(first), 1);
        QTRY_COMPARE(queue.jobs().size(), 1);
        QCOMPARE(queue.jobs().first().title, u"2"_s);
        QCOMPARE(waitForTask(second), 2);
        const QUuid gone = queue.jobs().first().id;
        QTRY_VERIFY(queue.jobs().isEmpty());
        int changes = 0;
        connect(&queue, &MLJobQueue::jobsChanged, this, [&changes] { ++changes; });
        queue.setState(State::Running, gone);
        QCOMPARE(changes, 0);
    }

    // A caller that gave up while its job was queued (its operation sees the cancellation and
    // answers its empty result at once) still passes through the states in its turn, after the
    // job before it; the jobs after it run in order.
    void aCancelledJobStillTakesItsTurn()
    {
        MLJobQueue queue(10s);
        QStringList log;
        auto cancel = std::make_shared<CancelFlag>();
        QList<State> whenCancelled;
        QCoro::Task<int> first = queue.run(u"1"_s, MLJobQueue::Kind::Processing, [&](JobScope) -> QCoro::Task<int> {
            QCoro::Task<int> waiting = after(30ms, 1);
            co_await waiting;
            log.append(u"1"_s);
            co_return 1;
        });
        QCoro::Task<int> second = queue.run(u"2"_s, MLJobQueue::Kind::Processing, [&](JobScope) -> QCoro::Task<int> {
            if (cancel->isCancelled()) {
                log.append(u"2 gave up"_s);
                co_return 0;
            }
            log.append(u"2"_s);
            co_return 2;
        });
        QCoro::Task<int> third = queue.run(u"3"_s, MLJobQueue::Kind::Processing, [&](JobScope) -> QCoro::Task<int> {
            log.append(u"3"_s);
            co_return 3;
        });
        // The caller of the second job gives up while the first one runs.
        QTimer::singleShot(5ms, this, [&] {
            whenCancelled = states(queue);
            cancel->cancel();
        });
        QCOMPARE(waitForTask(third), 3);
        QCOMPARE(waitForTask(second), 0);
        QCOMPARE(waitForTask(first), 1);
        QCOMPARE(whenCancelled, (QList<State>{State::Running, State::Queued, State::Queued}));
        QCOMPARE(log, (QStringList{u"1"_s, u"2 gave up"_s, u"3"_s}));
        QCOMPARE(states(queue), (QList<State>{State::Finished, State::Finished, State::Finished}));
    }
};

TALVOR_TEST_MAIN(TestMLJobQueue)
#include "tst_mljobqueue.moc"

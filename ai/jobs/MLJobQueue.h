#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <utility>

namespace talvor {

// Where a job's operation runs: inside a job (a nested submission runs at once, without a job
// of its own) or outside every job.
struct JobScope {
    bool insideJob = false;
};

// The program's list of model work: every language-model request and speech transcription
// runs through it, one at a time in submission order whatever its kind, and shows as a job
// with a title, a kind and a state. A finished job leaves the list by itself after a moment.
// Main thread only.
class MLJobQueue : public QObject {
    Q_OBJECT

public:
    enum class Kind { Transcription, Processing };
    enum class JobState { Queued, Running, Finished };

    struct Job {
        QUuid id;
        // Already in the interface language.
        QString title;
        Kind kind = Kind::Processing;
        JobState state = JobState::Queued;
        friend bool operator==(const Job &, const Job &) = default;
    };

    explicit MLJobQueue(std::chrono::milliseconds removalDelay = std::chrono::milliseconds(3500),
                        QObject *parent = nullptr);

    // The instance of the program, created on first use.
    static MLJobQueue &shared();
    // The pill title of language-model work, "AI processing" in the interface language.
    static QString processingTitle();

    const QList<Job> &jobs() const { return m_jobs; }

    // Runs `operation` after every job submitted before it and returns its result. Called
    // from inside a job (`scope` as the operation was given it), it runs at once without a
    // job. A cancelled caller's job still runs in its turn: its operation is expected to see
    // the cancellation and return its empty result quickly.
    template <typename Operation>
    auto run(QString title, Kind kind, Operation operation, JobScope scope = {})
        -> QCoro::Task<typename std::invoke_result_t<Operation &, JobScope>::value_type>
    {
        using Value = typename std::invoke_result_t<Operation &, JobScope>::value_type;
        // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a
        // co_await expression twice.
        if (scope.insideJob) {
            QCoro::Task<Value> inner = operation(JobScope{true});
            Value value = co_await inner;
            co_return value;
        }
        const QUuid id = QUuid::createUuid();
        const quint64 ticket = m_submitted++;
        add(Job{id, std::move(title), kind, JobState::Queued});
        while (m_turn != ticket)
            co_await qCoro(this, &MLJobQueue::turnPassed);
        setState(JobState::Running, id);
        QCoro::Task<Value> task = operation(JobScope{true});
        Value value = co_await task;
        setState(JobState::Finished, id);
        scheduleRemoval(id);
        ++m_turn;
        Q_EMIT turnPassed();
        co_return value;
    }

    void add(const Job &job);
    // Sets the state of the first job with that id; nothing when none has it.
    void setState(JobState state, const QUuid &id);
    void scheduleRemoval(const QUuid &id);
    // Removes every job with that id.
    void remove(const QUuid &id);

Q_SIGNALS:
    void jobsChanged();
    void turnPassed();

private:
    std::chrono::milliseconds m_removalDelay;
    QList<Job> m_jobs;
    quint64 m_submitted = 0;
    quint64 m_turn = 0;
};

} // namespace talvor

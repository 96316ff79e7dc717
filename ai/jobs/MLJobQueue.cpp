/*
 * Keeps the list of jobs and announces its changes through jobsChanged; the order of turns is kept
 * by run in the header, which drives these methods.
 */
#include "ai/jobs/MLJobQueue.h"

#include "core/LocalizedText.h"

#include <QTimer>

namespace talvor {

MLJobQueue::MLJobQueue(std::chrono::milliseconds removalDelay, QObject *parent)
    : QObject(parent)
    , m_removalDelay(removalDelay)
{
}

MLJobQueue &MLJobQueue::shared()
{
    // Allocated and never deleted, so its destructor does not run at program exit.
    static MLJobQueue *queue = new MLJobQueue();
    return *queue;
}

QString MLJobQueue::processingTitle()
{
    return localized(u"ИИ-обработка", u"AI processing");
}

void MLJobQueue::add(const Job &job)
{
    m_jobs.append(job);
    Q_EMIT jobsChanged();
}

void MLJobQueue::setState(JobState state, const QUuid &id)
{
    for (Job &job : m_jobs) {
        if (job.id != id)
            continue;
        if (job.state != state) {
            job.state = state;
            Q_EMIT jobsChanged();
        }
        return;
    }
}

void MLJobQueue::scheduleRemoval(const QUuid &id)
{
    // The queue is the timer's context object, so the removal lapses if the queue is destroyed
    // first.
    QTimer::singleShot(m_removalDelay, this, [this, id] { remove(id); });
}

void MLJobQueue::remove(const QUuid &id)
{
    if (m_jobs.removeIf([&id](const Job &job) { return job.id == id; }) > 0)
        Q_EMIT jobsChanged();
}

} // namespace talvor

/*
 * Runs each reminder send as its own coroutine and emits changed() when one starts and again when
 * it ends, if the object still exists.
 */
#include "voice/view/TranscriptTaskSends.h"

namespace talvor {

TranscriptTaskSends::TranscriptTaskSends(Sender sender, QObject *parent) : QObject(parent), m_sender(std::move(sender))
{
}

void TranscriptTaskSends::send(const QString &task)
{
    if (!m_sender || isAdded(task) || isSending(task))
        return;
    m_state->sending.insert(task);
    Q_EMIT changed();
    run(task, m_sender, m_state, QPointer<TranscriptTaskSends>(this));
}

void TranscriptTaskSends::sendAll(const QStringList &tasks)
{
    for (const QString &task : tasks)
        send(task);
}

QCoro::Task<> TranscriptTaskSends::run(QString task, Sender sender, std::shared_ptr<Shared> state,
                                       QPointer<TranscriptTaskSends> self)
{
    QCoro::Task<bool> sending = sender(task);
    const bool sent = co_await sending;
    // Cleared on success and failure alike, so a failed item can be sent again; the shared state
    // outlives the object, so this needs no check of `self`.
    state->sending.remove(task);
    if (!self)
        co_return;
    if (sent)
        self->m_added.insert(task);
    Q_EMIT self->changed();
}

} // namespace talvor

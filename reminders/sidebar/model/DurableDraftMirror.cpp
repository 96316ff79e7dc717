/*
 * Writes drafts to the durable file with one running loop per key. The first draft is saved at
 * once and starts drain, which waits for the file to settle and then writes the waiting draft,
 * until none is left. The key stays in m_inFlight for that whole loop, so mirror only fills
 * m_waiting meanwhile and a key never gets a second drain.
 */
#include "reminders/sidebar/model/DurableDraftMirror.h"

#include "reminders/model/ReminderDraftsModel.h"

#include <QCoroSignal>

namespace talvor {

DurableDraftMirror::DurableDraftMirror(ReminderDraftsModel &drafts) : QObject(&drafts), m_drafts(drafts) {}

DurableDraftMirror &DurableDraftMirror::of(ReminderDraftsModel &drafts)
{
    if (auto *mirror = drafts.findChild<DurableDraftMirror *>(QString(), Qt::FindDirectChildrenOnly))
        return *mirror;
    return *new DurableDraftMirror(drafts);
}

void DurableDraftMirror::mirror(const ReminderEditDraft &draft, const QString &key)
{
    if (m_inFlight.contains(key)) {
        m_waiting.insert(key, draft);
        return;
    }
    m_inFlight.insert(key);
    m_drafts.saveDurableDraft(draft, key);
    QCoro::Task<> detached = drain(QPointer(this), key);
    Q_UNUSED(detached);
}

void DurableDraftMirror::drop(const QString &key)
{
    m_waiting.remove(key);
}

QCoro::Task<> DurableDraftMirror::drain(QPointer<DurableDraftMirror> self, QString key)
{
    while (self) {
        QCoro::Task<bool> written = self->m_drafts.draftFileSettled(key);
        const bool done = co_await written;
        Q_UNUSED(done);
        if (!self)
            co_return;
        const auto waiting = self->m_waiting.constFind(key);
        if (waiting == self->m_waiting.cend())
            break;
        // Copied and erased before the save, so a draft that arrives during the next wait is a new
        // entry and gets its own turn.
        const ReminderEditDraft next = *waiting;
        self->m_waiting.erase(waiting);
        self->m_drafts.saveDurableDraft(next, key);
    }
    if (!self)
        co_return;
    self->m_inFlight.remove(key);
    Q_EMIT self->keySettled(key);
}

QCoro::Task<> DurableDraftMirror::settled(QString key)
{
    const QPointer self(this);
    // Looks again after each signal, as keySettled is emitted for other keys too.
    while (self && self->m_inFlight.contains(key))
        co_await qCoro(self.data(), &DurableDraftMirror::keySettled);
}

} // namespace talvor

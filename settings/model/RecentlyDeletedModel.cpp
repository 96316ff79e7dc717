/*
 * Joins two sources of deleted things, the undo journal and the notes trash, into one model whose
 * changed() fires when either source or the set of running restores changes. The lists are read
 * from their owners on each call and not cached. Restores are started and left to run as detached
 * coroutines that hold guarded pointers instead of the model, so the model can go while one is
 * pending. RunningRestores keeps the ids of the journal copies being restored, outside the model.
 */
#include "settings/model/RecentlyDeletedModel.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "notes/model/NotesViewModel.h"
#include "reminders/model/RecentlyDeletedStore.h"

#include <QPointer>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

QString journalFailure()
{
    return localized(u"Не удалось обновить журнал Undo.", u"Couldn't update the Undo journal.");
}

} // namespace

// A repeated id changes nothing and emits nothing. The set does not count, so one remove() ends
// the entry however often it was inserted.
void RunningRestores::insert(const QUuid &id)
{
    if (!m_ids.contains(id)) {
        m_ids.insert(id);
        Q_EMIT changed();
    }
}

void RunningRestores::remove(const QUuid &id)
{
    if (m_ids.remove(id))
        Q_EMIT changed();
}

RecentlyDeletedModel::RecentlyDeletedModel(RecentlyDeletedServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    RecentlyDeletedStore &journal = m_services.journal;
    connect(&journal, &RecentlyDeletedStore::itemsChanged, this, &RecentlyDeletedModel::changed);
    connect(&journal, &RecentlyDeletedStore::restoreInProgressIDsChanged, this, &RecentlyDeletedModel::changed);
    connect(&m_services.notes, &NotesViewModel::trashChanged, this, &RecentlyDeletedModel::changed);
    connect(&m_services.notes, &NotesViewModel::statusChanged, this, &RecentlyDeletedModel::changed);
    connect(&m_services.running, &RunningRestores::changed, this, &RecentlyDeletedModel::changed);
}

QString RecentlyDeletedModel::subtitle(const DeletedItem &item)
{
    const bool event = item.kind == DeletedItem::Kind::Event;
    const QString label = event ? localized(u"Событие", u"Event") : localized(u"Напоминание", u"Reminder");
    // An event is dated by its start, a reminder by its due date; without one the label stands
    // alone.
    const std::optional<Date> date = event ? item.start : item.due;
    if (!date)
        return label;
    const QLocale locale = localizedLocale();
    return label + u" · "_s + DateFormatter::fromSkeleton(u"yyMd"_s, locale).format(*date) + u", "_s +
           DateFormatter::fromSkeleton(u"jm"_s, locale).format(*date);
}

QList<DeletedItem> RecentlyDeletedModel::items() const
{
    // Reverses a copy; the journal keeps its own order, oldest first.
    QList<DeletedItem> newestFirst = m_services.journal.items();
    std::ranges::reverse(newestFirst);
    return newestFirst;
}

QList<NoteTrashRecord> RecentlyDeletedModel::notes() const
{
    QList<NoteTrashRecord> records;
    for (const NoteTrashRecord &record : m_services.notes.deletedNotes())
        if (record.document)
            records.append(record);
    return records;
}

const std::optional<QString> &RecentlyDeletedModel::notesError() const
{
    return m_services.notes.loadError();
}

bool RecentlyDeletedModel::needsCheck(const QUuid &id) const
{
    return m_services.journal.restoreInProgressIDs().contains(id);
}

void RecentlyDeletedModel::shown()
{
    // Without a clock nothing is pruned.
    if (m_services.now)
        m_services.journal.pruneExpired(m_services.now());
    // The pointer is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would end with the temporary lambda, before a suspended coroutine resumes. Dropping
    // the task does not cancel it.
    std::ignore = [](QPointer<NotesViewModel> notes) -> QCoro::Task<> {
        if (notes)
            co_await notes->refreshTrash();
    }(&m_services.notes);
}

void RecentlyDeletedModel::clear()
{
    RecentlyDeletedStore &journal = m_services.journal;
    if (!journal.allowsWrites())
        return;
    if (!journal.persist({}, {}, true, std::nullopt) && m_services.toast)
        m_services.toast(journalFailure(), true);
}

void RecentlyDeletedModel::restore(const DeletedItem &item)
{
    if (!m_services.restoreItem)
        return;
    RunningRestores &running = m_services.running;
    // Marked before restoreItem() is called, because that may finish at once; the later remove()
    // then finds the id and frees the row.
    running.insert(item.id);
    std::ignore = [](QPointer<RunningRestores> running, QCoro::Task<bool> restore, QUuid id) -> QCoro::Task<> {
        // The row is freed whether the restore succeeded or not.
        co_await std::move(restore);
        if (running)
            running->remove(id);
    }(&running, m_services.restoreItem(item), item.id);
}

void RecentlyDeletedModel::restoreNote(const NoteTrashRecord &record)
{
    // The record and the sync callback are taken by value, since the caller's reference and the
    // model may be gone when the coroutine resumes.
    std::ignore = [](QPointer<NotesViewModel> notes, NoteTrashRecord copy, std::function<void()> sync) -> QCoro::Task<> {
        if (!notes)
            co_return;
        co_await notes->restoreTrashedNote(std::move(copy));
        if (sync)
            sync();
    }(&m_services.notes, record, m_services.requestPlanningSync);
}

void RecentlyDeletedModel::markRestored(const DeletedItem &item)
{
    if (m_services.markRestored)
        m_services.markRestored(item);
}

void RecentlyDeletedModel::allowRetry(const DeletedItem &item)
{
    // The toast's second argument marks an error, so it is the opposite of `ended`.
    const bool ended = m_services.journal.endRestore(item.id);
    if (m_services.toast)
        m_services.toast(ended ? localized(u"Повтор восстановления снова разрешён.", u"Restore retry is allowed again.")
                               : journalFailure(),
                         !ended);
}

} // namespace talvor

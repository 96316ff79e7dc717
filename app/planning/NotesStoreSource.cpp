/*
 * Supplies planning sync with notes and trash state read asynchronously from the notes store, and
 * with the cloud switch read straight from the notes model. The two readers treat a failed store
 * read differently: notes() falls back to the model's list, while recovery() returns an error and
 * no partial result. Nothing is kept between calls.
 */
#include "app/planning/NotesStoreSource.h"

#include "notes/store/LocalNotesStore.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

namespace talvor {
namespace {

PlanningNote planningNote(const QString &id, const QString &name, std::optional<NoteKind> kind)
{
    // An empty optional never equals an enumerator, so a note without a kind is not a transcript.
    return PlanningNote{id, name, kind == NoteKind::Transcript};
}

} // namespace

bool NotesStoreSource::cloudSyncEnabled() const
{
    return m_model.cloudSyncEnabled();
}

QCoro::Task<QList<PlanningNote>> NotesStoreSource::notes()
{
    // The pointer turns null if the model is destroyed while the read is suspended; a failed read
    // then gives an empty list.
    QPointer<NotesViewModel> model(&m_model);
    QCoro::Task<Result<QList<LocalNoteDocument>, LocalNotesStoreError>> reading = m_store.allNotes();
    auto documents = co_await reading;
    QList<PlanningNote> notes;
    if (documents) {
        for (const LocalNoteDocument &document : std::as_const(*documents))
            notes.append(planningNote(document.id, document.title, document.documentKind));
    } else if (model) {
        for (const NoteItem &item : model->allNotes())
            notes.append(planningNote(item.id, item.name, item.documentKind));
    }
    co_return notes;
}

QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> NotesStoreSource::recovery()
{
    QCoro::Task<Result<NotesEnvelope, LocalNotesStoreError>> loading = m_store.loadEnvelope();
    auto envelope = co_await loading;
    if (!envelope)
        co_return Failure{PlanningNotesError{PlanningNotesError::Kind::StoreUnreadable, envelope.error().description()}};
    PlanningNotesRecovery recovery;
    for (const NoteTrashRecord &record : envelope->trash.value_or(QList<NoteTrashRecord>())) {
        // One failed check ends the whole read, so the caller gets every archive or none, with the
        // offending record's id as the detail.
        if (!record.checkedIdentity())
            co_return Failure{PlanningNotesError{PlanningNotesError::Kind::InvalidTrashRecord, record.id}};
        recovery.archives.append({record.id, record.originalID, record.restored});
    }
    for (const NotesSyncRecord &document : envelope->syncRecords()) {
        if (document.entity != NotesSyncRecord::Entity::Note)
            continue;
        if (document.deleted)
            recovery.deletedNoteIDs.insert(document.id);
        else
            recovery.liveNoteIDs.insert(document.id);
    }
    // An absent set reads as an empty one, like the trash above.
    recovery.quarantinedKeys = envelope->cloudQuarantinedKeys.value_or(QSet<QString>());
    co_return recovery;
}

} // namespace talvor

/*
 * Brings the documents zone and the local store together in a fixed order: pull and check
 * everything, quarantine the doubtful keys, merge the accepted documents, run the trash half, then
 * push what differs. The pull fills the members that the later steps use: names seen, records
 * accepted, cloud records to save over, and problem keys. A problem key is neither taken as a
 * deletion nor pushed over. Trouble with a single document is mostly set aside so that the rest
 * can go on, while cloud, file and store errors end the pass.
 */
#include "notes/sync/NotesDocumentsSync.h"

#include "core/LocalizedText.h"
#include "notes/sync/NotesCloudRecord.h"
#include "notes/sync/NotesTrashSync.h"

#include <algorithm>

namespace talvor {
namespace {

QString attentionText()
{
    return localized(u"Часть облачных записей требует проверки. Локальные данные сохранены; остальные изменения "
                     u"синхронизируются.",
                     u"Some cloud records need attention. Local data is safe; other changes continue to sync.");
}

// Beside the attention text when payloads of this pass were kept in the quarantine folder.
QString keptPayloadsText()
{
    return localized(u"Нечитаемые облачные записи хранятся на этом компьютере для проверки: последние 20, "
                     u"не больше 200 МБ, 30 дней.",
                     u"Unreadable cloud records are kept on this computer for checking: the newest 20, up to "
                     u"200 MB, for 30 days.");
}

QString trashDeferredText()
{
    return localized(u"Изменения сохранены на этом компьютере. Корзина ожидает синхронизации; удаление в облаке "
                     u"отложено.",
                     u"Changes are saved on this computer. Trash is awaiting sync; cloud deletions are deferred.");
}

QString moreChangesText()
{
    return localized(u"Новые изменения сохранены на этом компьютере. Синхронизация продолжится.",
                     u"New changes are saved on this computer. Sync will continue.");
}

// A local record the cloud cannot take; it stays here and the others go on.
QString unsyncableText(const NotesSyncRecord &record, bool tooLarge)
{
    // A record without a name is shown by its id, so the message still points at something.
    const QString name = record.name.isEmpty() ? record.id : record.name;
    if (tooLarge)
        return localized(u"«%1» не синхронизируется: запись слишком большая для облака. Локальные данные "
                         u"сохранены; остальные изменения синхронизируются.",
                         u"“%1” isn't synced: it is too large for the cloud. Local data is safe; other changes "
                         u"continue to sync.")
            .arg(name);
    return localized(u"«%1» не синхронизируется: запись не проходит проверку. Локальные данные сохранены; "
                     u"остальные изменения синхронизируются.",
                     u"“%1” isn't synced: it fails the checks of a cloud document. Local data is safe; other "
                     u"changes continue to sync.")
        .arg(name);
}

} // namespace

NotesPassOutcome<NotesCloudPassResult> NotesDocumentsSync::run()
{
    LocalNotesStore &store = m_context.store();
    auto state = m_context.call(store.cloudSyncState());
    if (!state)
        return Failure{state.error()};
    // The zone may be created only when the store holds no baseline and does not know the zone. A
    // single baseline key is enough to forbid it, because documents have then been synced before.
    const bool allowCreate = state->documentBaselineKeys.isEmpty() && !state->knownZones.contains(m_zone.zoneName);
    TALVOR_NOTES_TRY(m_context.ensureZone(m_zone, allowCreate));
    // Remembered before any document moves, so that a pass failing later still leaves the zone
    // known to the next one.
    TALVOR_NOTES_TRY(m_context.call(store.rememberCloudZone(m_zone.zoneName)));
    TALVOR_NOTES_TRY(m_context.checkCancelled());

    auto envelope = m_context.call(store.loadEnvelope());
    if (!envelope)
        return Failure{envelope.error()};
    const QSet<QString> quarantined = envelope->cloudQuarantinedKeys.value_or(QSet<QString>());
    // Keyed like the cloud's record names, so take can look up a listed record directly.
    QMap<QString, NotesSyncRecord> local;
    for (NotesSyncRecord &record : envelope->syncRecords())
        local.insert(record.documentKey(), std::move(record));

    // Apart from keeping rejected payloads, the pull changes nothing in the store. If it fails or
    // is cancelled, no document of this pass has been merged.
    TALVOR_NOTES_TRY(pull(local, quarantined));
    TALVOR_NOTES_TRY(m_context.checkAccount());
    // A document that was synced before but is no longer listed counts as a problem, not as a
    // deletion. With a baseline for "note-A1" and no such record in the listing, the local note
    // stays and is not pushed.
    for (const QString &key : std::as_const(state->documentBaselineKeys)) {
        if (!m_seen.contains(key))
            m_problemKeys.insert(key);
    }
    if (!m_problemKeys.isEmpty())
        setStatus(m_keptPayloads ? attentionText() + u' ' + keptPayloadsText() : attentionText());
    TALVOR_NOTES_TRY(m_context.call(store.setCloudQuarantine(m_problemKeys, true)));
    QSet<QString> sound;
    // A key can be accepted and still be a problem, for instance when the listing also reports it
    // as deleted. Such a key must not be released from quarantine.
    for (auto it = m_accepted.keyBegin(); it != m_accepted.keyEnd(); ++it) {
        if (!m_problemKeys.contains(*it))
            sound.insert(*it);
    }
    TALVOR_NOTES_TRY(m_context.call(store.setCloudQuarantine(sound, false)));

    auto conflictCopies = m_context.call(store.applyCloudDocuments(m_accepted.values()));
    if (!conflictCopies)
        return Failure{conflictCopies.error()};

    // A failing trash half does not stop live documents from being pushed; it only holds back the
    // tombstones further down. Cancellation, or a failed account check, still ends the pass.
    bool trashFailed = false;
    if (auto trash = m_trash.run(m_problemKeys); !trash) {
        const auto *cloud = std::get_if<CloudError>(&trash.error());
        if (cloud && cloud->code == CloudErrorCode::OperationCancelled)
            return Failure{trash.error()};
        TALVOR_NOTES_TRY(m_context.checkAccount());
        setStatus(trashDeferredText());
        trashFailed = true;
    }

    // Loaded again because the merge and the trash half may have changed the store since the first
    // load.
    auto after = m_context.call(store.loadEnvelope());
    if (!after)
        return Failure{after.error()};
    for (const NotesSyncRecord &record : after->syncRecords()) {
        const QString key = record.documentKey();
        // Tombstones wait while the trash half has failed, so no note is emptied in the cloud in
        // that case.
        if (m_problemKeys.contains(key) || (record.deleted && trashFailed))
            continue;
        const auto accepted = m_accepted.constFind(key);
        // The same fingerprint means that the cloud already holds this content; a difference in
        // dates alone causes no upload. A record with no accepted counterpart is new to the cloud
        // and is pushed.
        if (accepted != m_accepted.cend() && accepted->fingerprint() == record.fingerprint())
            continue;
        TALVOR_NOTES_TRY(push(record));
    }

    // Only a pass with nothing else to report looks for changes still unconfirmed, such as edits
    // made while it ran.
    if (!m_statusText) {
        auto unsynced = m_context.call(store.hasUnconfirmedChanges());
        if (!unsynced)
            return Failure{unsynced.error()};
        if (*unsynced)
            setStatus(moreChangesText());
    }
    return NotesCloudPassResult{m_pushed, *conflictCopies, m_statusText};
}

// Each pass lists the zone from the beginning, since the token starts empty and lives only in this
// call. The comparison of baselines with seen names depends on that: a listing of changes alone
// would make every unchanged document look lost.
NotesPassOutcome<void> NotesDocumentsSync::pull(const QMap<QString, NotesSyncRecord> &local,
                                                const QSet<QString> &quarantined)
{
    std::optional<CloudChangeToken> token;
    for (;;) {
        Result<CloudZoneChangesPage, CloudError> page = m_context.database().fetchZoneChanges(
            m_zone, token, QStringList{NotesCloudRecord::fingerprintField.toString()}, 100);
        if (!page)
            return Failure{NotesSyncFailure(page.error())};
        // A record deleted on the server does not delete the local note. Notes are deleted through
        // tombstones, so a bare removal is put aside as a problem.
        for (const CloudRecordDeletion &deletion : std::as_const(page->changes.deletions))
            m_problemKeys.insert(deletion.recordID.recordName);
        for (const CloudRecord &listed : std::as_const(page->changes.modifications))
            TALVOR_NOTES_TRY(take(listed, local, quarantined));
        TALVOR_NOTES_TRY(m_context.checkCancelled());
        if (!page->moreComing)
            return {};
        // With three pages the first request has no token, the next two use the tokens of pages
        // one and two, and the third page ends the loop.
        token = page->changeToken;
    }
}

// Sorts one listed record into accepted or problem. A returned failure ends the whole pull, so it
// is kept for errors that are not the document's own fault.
NotesPassOutcome<void> NotesDocumentsSync::take(const CloudRecord &listed, const QMap<QString, NotesSyncRecord> &local,
                                                const QSet<QString> &quarantined)
{
    const QString name = listed.recordID().recordName;
    // Noted before any check, so a record that turns out unusable still counts as present in the
    // cloud.
    m_seen.insert(name);
    if (listed.recordType() != NotesCloudRecord::documentRecordType) {
        m_problemKeys.insert(name);
        return {};
    }
    const auto mine = local.constFind(name);
    const Result<QString, CloudFieldReadError> fingerprint = listed.string(NotesCloudRecord::fingerprintField.toString());
    // When the fingerprints agree, the local record stands in for the cloud's and the payload is
    // not downloaded. Quarantined names are denied this shortcut and must pass the full checks
    // before they are released.
    if (!quarantined.contains(name) && mine != local.cend() && fingerprint && *fingerprint == mine->fingerprint()) {
        // This copy was listed with the fingerprint field only, which is enough to save over later
        // because push sets both fields anew.
        m_remote.insert(name, listed);
        m_accepted.insert(name, *mine);
        return {};
    }
    Result<CloudRecord, CloudError> full = m_context.database().fetchRecord(listed.recordID());
    // A document whose payload file is gone from the server can never be read: it waits aside
    // like any unusable one, and the others go on.
    if (!full && full.error().code == CloudErrorCode::AssetFileNotFound) {
        m_problemKeys.insert(name);
        return {};
    }
    if (!full)
        return Failure{NotesSyncFailure(full.error())};
    Result<NotesSyncRecord, NotesCloudRecord::Problem> accepted = NotesCloudRecord::accept(*full);
    // A deletion dated after now comes from a computer whose clock is wrong: taken, it would
    // keep the note in the trash past its time. It is held back like any unsound record.
    if (accepted && accepted->deleted && accepted->updatedAt > m_clock.now().addingSeconds(60)) {
        // The minute allows for clocks slightly apart: at 12:00:00 a deletion dated 12:01:00 is
        // taken and one dated 12:01:01 is held back. Dates of live documents are not compared with
        // the clock.
        m_problemKeys.insert(name);
        return {};
    }
    if (accepted) {
        // Kept as the base for a later save, so that the server can tell whether the record has
        // changed since this fetch.
        m_remote.insert(name, *full);
        m_accepted.insert(name, std::move(accepted).value());
        return {};
    }
    const NotesCloudRecord::Problem &problem = accepted.error();
    switch (problem.kind) {
    // A failed read says nothing about the document itself, so the pass ends and the key is not
    // marked as a problem.
    case NotesCloudRecord::Problem::Kind::ReadFailed:
        return Failure{NotesSyncFailure(FileError{0, problem.detail})};
    case NotesCloudRecord::Problem::Kind::Rejected:
        // The bytes are stored before the key is marked; if they cannot be kept, the pass ends
        // here.
        TALVOR_NOTES_TRY(m_context.call(m_context.store().quarantineCloudPayload(problem.payload)));
        m_keptPayloads = true;
        break;
    case NotesCloudRecord::Problem::Kind::Unusable:
        break;
    }
    // Reached by rejected and unusable documents alike; only the rejected ones left bytes behind.
    m_problemKeys.insert(name);
    return {};
}

// Uploads one record and then records its baseline. Success is also returned for a record that was
// skipped or met a conflict, so the caller's loop goes on; m_pushed counts only the saved ones.
NotesPassOutcome<void> NotesDocumentsSync::push(const NotesSyncRecord &record)
{
    const QString key = record.documentKey();
    // One record the cloud cannot take must not stop every later pass: it is held back and
    // named, and the others go on.
    if (!record.validated()) {
        setStatus(unsyncableText(record, false));
        return {};
    }
    const QByteArray payload = NotesCloudRecord::payload(record);
    // A valid record can still be too large, because JSON escaping adds bytes. A body of
    // 20,000,000 bytes with 6,000,000 double quotes takes at least 26,000,000 bytes here, above
    // the limit of 25,000,000.
    if (payload.size() > NotesCloudRecord::maximumPayloadBytes) {
        setStatus(unsyncableText(record, true));
        return {};
    }
    TALVOR_NOTES_TRY(m_context.checkCancelled());
    TALVOR_NOTES_TRY(m_context.checkAccount());
    // Starts from the cloud record seen in the pull, if there is one, so the save policy has a
    // known server version to compare with. Otherwise a new record is made under the document's
    // key.
    CloudRecord cloud = m_remote.value(
        key, CloudRecord(NotesCloudRecord::documentRecordType.toString(), CloudRecordID{key, m_zone}));
    // The temporary folder goes away when this variable does, so it has to stay in scope until
    // modifyRecords has returned.
    auto file = NotesCloudPayloadFile::write(payload);
    if (!file)
        return Failure{NotesSyncFailure(file.error())};
    cloud.setValue(NotesCloudRecord::payloadField.toString(), CloudAsset::fromFile((*file)->filePath()));
    cloud.setValue(NotesCloudRecord::fingerprintField.toString(), record.fingerprint());
    Result<CloudModifyRecordsResult, CloudError> saved =
        m_context.database().modifyRecords({cloud}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    if (!saved)
        return Failure{NotesSyncFailure(saved.error())};
    for (const CloudFailedRecordSave &failed : std::as_const(saved->failedRecordSaves)) {
        if (failed.record.recordID() != cloud.recordID())
            continue;
        // The record was changed or removed on the server after the pull. Nothing is overwritten
        // and no baseline is recorded, so a later pass can pull and merge it first.
        if (failed.error.code == CloudErrorCode::ServerRecordChanged || failed.error.code == CloudErrorCode::UnknownItem) {
            setStatus(cloudSyncErrorMessage(NotesSyncFailure(failed.error)));
            return {};
        }
        return Failure{NotesSyncFailure(failed.error)};
    }
    // The save must be confirmed by name. A reply that lists the record neither as failed nor as
    // saved is treated as an error, not as success.
    const bool stored = std::any_of(saved->savedRecords.cbegin(), saved->savedRecords.cend(),
                                    [&cloud](const CloudRecord &r) { return r.recordID() == cloud.recordID(); });
    if (!stored)
        return Failure{NotesSyncFailure(NotesSyncError::InvalidCloudDocument)};
    // Checked again after the upload, so that no baseline is written once the account check fails.
    // If the pass ends here, the next one finds the matching fingerprint in the cloud and need not
    // upload again.
    TALVOR_NOTES_TRY(m_context.checkCancelled());
    TALVOR_NOTES_TRY(m_context.checkAccount());
    TALVOR_NOTES_TRY(m_context.call(m_context.store().recordDocumentBaseline(record)));
    ++m_pushed;
    return {};
}

} // namespace talvor

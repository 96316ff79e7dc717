/*
 * Syncs the trash in one fixed order: make sure of the zone, list it in full, check each record,
 * compare the list with what was confirmed earlier, merge, expire, then push what differs. Nothing
 * is merged until the whole listing has passed, so one bad or missing record stops the run before
 * the local trash changes. The baseline kept by the store links one run to the next: it names the
 * records that must still be in the cloud.
 */
#include "notes/sync/NotesTrashSync.h"

#include "core/Sha256.h"
#include "notes/sync/NotesCloudRecord.h"

#include <QJsonDocument>
#include <QMap>

#include <algorithm>

namespace talvor {
namespace {

NotesSyncFailure invalidDocument()
{
    return NotesSyncError::InvalidCloudDocument;
}

} // namespace

NotesPassOutcome<void> NotesTrashSync::setAside(const QString &name)
{
    return m_context.call(m_context.store().setCloudQuarantine({name}, true));
}

// Has three ways to fail. A file that cannot be read returns its error alone, as that says nothing
// about the record; refuse also sets the name aside; reject, usable once the bytes are read, keeps
// the payload as well.
NotesPassOutcome<NoteTrashRecord> NotesTrashSync::check(const CloudRecord &record)
{
    const QString name = record.recordID().recordName;
    // If setting the name aside fails, the store's error is returned in place of the given one.
    auto refuse = [&](NotesSyncFailure failure) -> NotesPassOutcome<NoteTrashRecord> {
        TALVOR_NOTES_TRY(setAside(name));
        return Failure{std::move(failure)};
    };
    if (record.recordType() != recordType)
        return refuse(invalidDocument());
    Result<CloudAsset, CloudFieldReadError> asset = record.asset(payloadField.toString());
    if (!asset || asset->filePath().isEmpty())
        return refuse(invalidDocument());
    Result<qint64, FileError> size = asset->fileSize();
    if (!size)
        return Failure{NotesSyncFailure(size.error())};
    if (*size > NotesCloudRecord::maximumPayloadBytes)
        return refuse(invalidDocument());
    // Asks for one byte more than allowed, so that a file longer than the size reported above
    // shows itself by exceeding the limit instead of being cut to a valid length.
    Result<QByteArray, FileError> bytes = asset->readUpTo(NotesCloudRecord::maximumPayloadBytes + 1);
    if (!bytes)
        return Failure{NotesSyncFailure(bytes.error())};
    if (bytes->size() > NotesCloudRecord::maximumPayloadBytes)
        return refuse(invalidDocument());

    auto reject = [&](NotesSyncFailure failure) -> NotesPassOutcome<NoteTrashRecord> {
        TALVOR_NOTES_TRY(m_context.call(m_context.store().quarantineCloudPayload(*bytes)));
        return refuse(std::move(failure));
    };
    const std::optional<NoteTrashRecord> decoded = NotesCloudRecord::decodeTrashPayload(*bytes);
    if (!decoded)
        return reject(invalidDocument());
    Result<NoteTrashRecord, LocalNotesStoreError> checked = decoded->checkedIdentity();
    if (!checked)
        return reject(NotesSyncFailure(checked.error()));
    // Compared as JSON values: key order and spacing may differ, keys and values may not.
    if (QJsonDocument::fromJson(*bytes) != QJsonDocument::fromJson(checked->canonicalEncoding()))
        return reject(invalidDocument());
    // run looks up fetched records by trash key although they are stored by record name, so the
    // two must be equal.
    if (name != checked->trashKey())
        return reject(invalidDocument());
    // The digest covers the bytes as they were received, not the canonical encoding, which may
    // differ from them in spacing or key order.
    Result<QString, CloudFieldReadError> digest = record.string(digestField.toString());
    if (!digest || *digest != sha256Hex(*bytes))
        return reject(invalidDocument());
    // A deletion dated after now comes from a computer whose clock is wrong; taking it would
    // keep the note in the trash beyond its time everywhere.
    if (checked->deletedAt > m_clock.now().addingSeconds(60))
        return reject(invalidDocument());
    // The date check leaves a minute for clocks that differ slightly: at 12:00:00 a deletion dated
    // 12:01:00 passes and one dated 12:01:01 is rejected.
    return std::move(checked).value();
}

NotesPassOutcome<void> NotesTrashSync::run(const QSet<QString> &problemKeys)
{
    auto state = m_context.call(m_context.store().cloudSyncState());
    if (!state)
        return Failure{state.error()};
    TALVOR_NOTES_TRY(m_context.checkAccount());
    // The zone may be created only while this store has no trace of it. One baseline key or the
    // remembered name is enough to make an absent zone count as removed.
    const bool allowCreate = state->trashBaselineKeys.isEmpty() && !state->knownZones.contains(m_zone.zoneName);
    TALVOR_NOTES_TRY(m_context.ensureZone(m_zone, allowCreate));
    TALVOR_NOTES_TRY(m_context.call(m_context.store().rememberCloudZone(m_zone.zoneName)));

    // Pull.
    QMap<QString, CloudRecord> fetched;
    QList<NoteTrashRecord> accepted;
    // Starts empty in each run, so the listing covers the whole zone. With a token from an earlier
    // run, unchanged records would be left out and the completeness check would take them for
    // missing.
    std::optional<CloudChangeToken> token;
    for (;;) {
        Result<CloudZoneChangesPage, CloudError> page =
            m_context.database().fetchZoneChanges(m_zone, token, std::nullopt, 100);
        if (!page)
            return Failure{NotesSyncFailure(page.error())};
        if (!page->changes.deletions.isEmpty()) {
            QSet<QString> names;
            for (const CloudRecordDeletion &deletion : std::as_const(page->changes.deletions))
                names.insert(deletion.recordID.recordName);
            TALVOR_NOTES_TRY(m_context.call(m_context.store().setCloudQuarantine(names, true)));
            return Failure{NotesSyncFailure(NotesSyncError::CloudRecordsRemoved)};
        }
        for (const CloudRecord &record : std::as_const(page->changes.modifications)) {
            auto checked = check(record);
            if (!checked)
                return Failure{checked.error()};
            fetched.insert(record.recordID().recordName, record);
            accepted.append(std::move(checked).value());
        }
        TALVOR_NOTES_TRY(m_context.checkCancelled());
        if (!page->moreComing)
            break;
        token = page->changeToken;
    }

    // Completeness: a record this store confirmed in the cloud is still there.
    QSet<QString> missing;
    for (const QString &key : std::as_const(state->trashBaselineKeys)) {
        if (!fetched.contains(key))
            missing.insert(key);
    }
    // With baseline keys a and b and only b fetched, a is set aside and the run ends before
    // anything is merged or pushed.
    if (!missing.isEmpty()) {
        TALVOR_NOTES_TRY(m_context.call(m_context.store().setCloudQuarantine(missing, true)));
        return Failure{NotesSyncFailure(NotesSyncError::CloudRecordsRemoved)};
    }
    // The listing may have taken a while; records of another account must not reach the local
    // trash.
    TALVOR_NOTES_TRY(m_context.checkAccount());

    // Apply.
    QSet<QString> acceptedNames;
    QMap<QString, NoteTrashRecord> cloudVersions;
    for (const NoteTrashRecord &record : std::as_const(accepted)) {
        acceptedNames.insert(record.trashKey());
        cloudVersions.insert(record.trashKey(), record);
    }
    TALVOR_NOTES_TRY(m_context.call(m_context.store().setCloudQuarantine(acceptedNames, false)));
    TALVOR_NOTES_TRY(m_context.call(m_context.store().mergeCloudTrash(accepted)));
    for (const NoteTrashRecord &record : std::as_const(accepted))
        TALVOR_NOTES_TRY(m_context.call(m_context.store().recordTrashBaseline(record)));
    // Comes before the envelope is loaded, so that what expires now is pushed in this same run.
    TALVOR_NOTES_TRY(m_context.call(m_context.store().expireTrash(m_clock.now())));

    // Push.
    auto envelope = m_context.call(m_context.store().loadEnvelope());
    if (!envelope)
        return Failure{envelope.error()};
    for (const NoteTrashRecord &local : envelope->trash.value_or(QList<NoteTrashRecord>())) {
        const auto cloud = cloudVersions.constFind(local.trashKey());
        if (cloud != cloudVersions.cend() && *cloud == local)
            continue;
        auto checked = local.checkedIdentity();
        if (!checked)
            return Failure{NotesSyncFailure(checked.error())};
        NoteTrashRecord copy = std::move(checked).value();
        if (copy.restored) {
            auto confirmed = m_context.call(
                m_context.store().isNoteConfirmedInCloud(QStringLiteral("restored-") + copy.id, problemKeys));
            if (!confirmed)
                return Failure{confirmed.error()};
            // Other computers learn of the restore once the restored note is in the cloud;
            // a restore they already know of is never taken back.
            if (!*confirmed && !(cloud != cloudVersions.cend() && cloud->restored))
                copy.restored = false;
        }
        // Compared again because the copy may have lost its restored flag. If the cloud has the
        // same record with restored false and the note is not confirmed yet, the two are now equal
        // and nothing is sent.
        if (cloud != cloudVersions.cend() && *cloud == copy)
            continue;
        TALVOR_NOTES_TRY(m_context.checkCancelled());
        TALVOR_NOTES_TRY(m_context.checkAccount());
        const auto record = fetched.constFind(copy.trashKey());
        TALVOR_NOTES_TRY(push(copy, record != fetched.cend() ? std::optional(*record) : std::nullopt));
    }
    return {};
}

NotesPassOutcome<void> NotesTrashSync::push(const NoteTrashRecord &record, const std::optional<CloudRecord> &fetched)
{
    // Starts from the fetched record where there is one, so that the save is judged against the
    // version this run has seen; a new record is made only for a key the cloud lacks.
    CloudRecord cloud =
        fetched.value_or(CloudRecord(recordType.toString(), CloudRecordID{record.trashKey(), m_zone}));
    const QByteArray payload = record.canonicalEncoding();
    auto file = NotesCloudPayloadFile::write(payload, u"talvor-trash-", u"payload.json");
    if (!file)
        return Failure{NotesSyncFailure(file.error())};
    cloud.setValue(payloadField.toString(), CloudAsset::fromFile((*file)->filePath()));
    cloud.setValue(digestField.toString(), sha256Hex(payload));
    // If another computer changed the record after the pull, the save fails instead of overwriting
    // that change.
    Result<CloudModifyRecordsResult, CloudError> saved =
        m_context.database().modifyRecords({cloud}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    if (!saved)
        return Failure{NotesSyncFailure(saved.error())};
    for (const CloudFailedRecordSave &failed : std::as_const(saved->failedRecordSaves)) {
        if (failed.record.recordID() == cloud.recordID())
            return Failure{NotesSyncFailure(failed.error)};
    }
    // A call that succeeds as a whole may still not have stored the record. The baseline is
    // written only once the answer names it, or a later run would report it as removed.
    const bool stored = std::any_of(saved->savedRecords.cbegin(), saved->savedRecords.cend(),
                                    [&cloud](const CloudRecord &r) { return r.recordID() == cloud.recordID(); });
    if (!stored)
        return Failure{invalidDocument()};
    TALVOR_NOTES_TRY(m_context.checkAccount());
    return m_context.call(m_context.store().recordTrashBaseline(record));
}

} // namespace talvor

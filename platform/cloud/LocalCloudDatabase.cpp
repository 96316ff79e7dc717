/*
 * Serves zones, records, change feeds and subscriptions of the signed-in user from the container's
 * SQLite file. The public operations go through `call`, which takes a planned fault, checks the
 * account and runs the work in one read or write of the file. A change to a zone or record takes
 * the next number of one sequence and stamps it on the rows it touches; deletions leave tombstones
 * with their number. The change feeds compare those numbers with the one in the caller's token. A
 * save runs through `prepareSave`, `checkSave` and `writeSave` in that order, the first of them
 * outside the write.
 */
#include "platform/cloud/LocalCloudDatabase.h"

#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/LocalChangeToken.h"
#include "platform/cloud/LocalFieldCodec.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace talvor {

using Session = LocalContainerSession;
using Account = LocalContainerSession::Account;

// A row of `records` as `storedRecord` or a change query read it. The name is not kept here, since
// callers already hold it.
struct LocalCloudDatabase::StoredRecord {
    // Also the `record_id` under which the record's assets are stored in `record_assets`.
    qint64 rowID = 0;
    QString type;
    // Changes with each save; `checkSave` compares it with the tag the caller's copy carries.
    QString changeTag;
    // Encoded by `LocalFieldCodec`. For an asset field only the key is recovered from here; the
    // bytes come from `record_assets`.
    QByteArray fields;
    // Seconds since the reference date, as `Date` takes them. Later saves keep `created` and
    // replace `modified`.
    double created = 0;
    double modified = 0;
};

// A record to save, checked and encoded before the write lock is taken.
struct LocalCloudDatabase::PreparedSave {
    // The encoding of the record's whole field map, already measured against `maximumRecordBytes`.
    QByteArray fields;
    // Read while the record is written, one at a time.
    QList<std::pair<QString, CloudAsset>> assets;
};

namespace {

CloudError invalid(const QString &detail)
{
    return CloudError::make(CloudErrorCode::InvalidArguments, detail);
}

CloudError assetUnreadable(const CloudAsset &asset, const FileError &error)
{
    return CloudError::make(CloudErrorCode::AssetFileNotFound,
                            QStringLiteral("%1: %2").arg(asset.filePath(), error.description));
}

CloudError assetTooLarge(const QString &key)
{
    return CloudError::make(
        CloudErrorCode::LimitExceeded,
        QStringLiteral("the asset \"%1\" is larger than %2 bytes").arg(key).arg(CloudDatabase::maximumAssetBytes));
}

// No list at all means every field, while an empty list means none.
bool wanted(const CloudDesiredKeys &desiredKeys, const QString &key)
{
    return !desiredKeys || desiredKeys->contains(key);
}

// Base 36 keeps the tag short: 35 gives "z", 36 gives "10" and 1295 gives "zz". A save takes a
// sequence number of its own, so two saves in one file do not share a tag.
QString changeTagFor(qint64 sequence)
{
    return QString::number(sequence, 36);
}

// The records and tombstones of a zone changed after a sequence, oldest first. A row's last
// column is its sequence.
const QString recordChangesSql =
    QStringLiteral("SELECT 0, name, type, change_tag, fields, created, modified, id, changed_sequence FROM records "
                   "WHERE zone_id = ?1 AND changed_sequence > ?2 ORDER BY changed_sequence LIMIT ?3");
// The literal 0 or 1 in the first column tells a record from a tombstone, and the NULLs pad the
// tombstone rows to the same nine columns. ORDER BY 9 sorts the joined rows by their sequence,
// which bears a different name in each half. Both statements must keep the same column order,
// because `fetchZoneChanges` reads them with the same indexes.
const QString allChangesSql = QStringLiteral(
    "SELECT 0, name, type, change_tag, fields, created, modified, id, changed_sequence FROM records "
    "WHERE zone_id = ?1 AND changed_sequence > ?2 "
    "UNION ALL SELECT 1, name, type, NULL, NULL, NULL, NULL, NULL, deleted_sequence FROM record_tombstones "
    "WHERE zone_id = ?1 AND deleted_sequence > ?2 ORDER BY 9 LIMIT ?3");

// A valid token of this file for `kind` and `scope` that covers no change the file has not made.
std::optional<qint64> tokenSequence(const std::optional<CloudChangeToken> &since, LocalChangeToken::Kind kind,
                                    const QString &identity, qint64 scope, qint64 lastSequence)
{
    // `since` must hold a token; both callers test it first. The last comparison catches a token
    // that is ahead of the file, as after an older copy of the file was put back: a token at 40 is
    // refused while the file's last sequence is 25, since changes 26 to 40 would later be skipped.
    const std::optional<LocalChangeToken> token = LocalChangeToken::decode(*since);
    if (!token || token->kind != kind || token->fileIdentity != identity || token->scope != scope ||
        token->sequence > lastSequence)
        return std::nullopt;
    return token->sequence;
}

} // namespace

// Runs `work` for the signed-in user. A planned fault comes before any access to the file, then an
// account status that counts as an error, then a missing user. The account is read in the same
// session as the work, so both see the same user, and `work` may dereference `account.userID`
// without a test of its own.
template <typename T>
Result<T, CloudError> LocalCloudDatabase::call(std::optional<CloudOperation> operation, Access access,
                                               const AccountWork<T> &work)
{
    if (operation) {
        if (std::optional<CloudError> fault = m_faults.take(*operation))
            return Failure{*fault};
    }
    const auto signedIn = [&](Session &session) -> Result<T, CloudError> {
        const Account account = session.account();
        if (std::optional<CloudError> error = cloudAccountError(account.status))
            return Failure{*error};
        if (!account.userID)
            return Failure{CloudError::make(CloudErrorCode::NotAuthenticated, QStringLiteral("no user is signed in"))};
        return work(session, account);
    };
    return access == Access::Write ? m_file.write<T>(signedIn) : m_file.read<T>(signedIn);
}

// Finds the row id of a zone that exists now. The owner may be given as the default name or as the
// signed-in user's record name; another owner is refused before any lookup. `zones` is asked
// before the tombstones, so a zone created again under a deleted name counts as live although its
// old tombstone is still there.
Result<qint64, CloudError> LocalCloudDatabase::liveZone(Session &session, const Account &account,
                                                        const CloudZoneID &zoneID) const
{
    if (!isValidCloudZoneName(zoneID.zoneName))
        return Failure{invalid(QStringLiteral("invalid zone name \"%1\"").arg(zoneID.zoneName))};
    if (zoneID.ownerName != CloudZoneID::defaultOwnerName() && zoneID.ownerName != account.userRecordName)
        return Failure{invalid(QStringLiteral("the zone \"%1\" belongs to another user").arg(zoneID.zoneName))};
    if (const std::optional<qint64> zone =
            session.integer(QStringLiteral("SELECT id FROM zones WHERE user_id = ?1 AND name = ?2"),
                            {*account.userID, zoneID.zoneName}))
        return *zone;
    const std::optional<qint64> purged =
        session.integer(QStringLiteral("SELECT purged FROM zone_tombstones WHERE user_id = ?1 AND name = ?2"),
                        {*account.userID, zoneID.zoneName});
    // A failed query also finds no zone. The placeholder 0 keeps that from being reported as
    // ZoneNotFound, which `saveZone` would take as leave to create the zone. Callers must
    // therefore not read the id as proof that the queries worked.
    if (session.failed())
        return qint64(0);
    return Failure{CloudError::make(purged.value_or(0) ? CloudErrorCode::UserDeletedZone : CloudErrorCode::ZoneNotFound,
                                    QStringLiteral("zone \"%1\"").arg(zoneID.zoneName))};
}

// None stands for a missing row as well as for a failed query, so a caller that reports the
// absence has to ask `session.failed()` first.
std::optional<LocalCloudDatabase::StoredRecord> LocalCloudDatabase::storedRecord(Session &session, qint64 zoneRowID,
                                                                                 const QString &name) const
{
    Session::Query row =
        session.query(QStringLiteral("SELECT id, type, change_tag, fields, created, modified FROM records "
                                     "WHERE zone_id = ?1 AND name = ?2"),
                      {zoneRowID, name});
    if (!row.next())
        return std::nullopt;
    return StoredRecord{row.int64(0), row.text(1), row.text(2), row.blob(3), row.real(4), row.real(5)};
}

// Builds the record a caller sees from its stored row. Plain values come from the decoded fields;
// an asset is read from `record_assets` and written to a file by `m_assets`. Fields outside
// `desiredKeys` are left out, and their assets are neither queried nor written to disk.
Result<CloudRecord, CloudError> LocalCloudDatabase::materialized(Session &session, const CloudRecordID &recordID,
                                                                 const StoredRecord &stored,
                                                                 const CloudDesiredKeys &desiredKeys) const
{
    const std::optional<LocalFieldCodec::Decoded> fields = LocalFieldCodec::decode(stored.fields);
    if (!fields)
        return Failure{
            CloudError::make(CloudErrorCode::InternalError,
                             QStringLiteral("the stored fields of \"%1\" are damaged").arg(recordID.recordName))};
    CloudRecord record(
        CloudRecordSystemFields{recordID, stored.type, stored.changeTag, Date(stored.created), Date(stored.modified)});
    for (auto value = fields->values.constBegin(); value != fields->values.constEnd(); ++value) {
        if (wanted(desiredKeys, value.key()))
            record.setValue(value.key(), value.value());
    }
    for (const QString &key : fields->assetKeys) {
        if (!wanted(desiredKeys, key))
            continue;
        Session::Query asset = session.query(
            QStringLiteral("SELECT bytes FROM record_assets WHERE record_id = ?1 AND field = ?2"), {stored.rowID, key});
        // The field list names an asset that has no row. That is damage to the file, unless the
        // query itself failed, in which case the half-filled record is only a placeholder.
        if (!asset.next()) {
            if (session.failed())
                return record;
            return Failure{CloudError::make(
                CloudErrorCode::InternalError,
                QStringLiteral("the asset \"%1\" of \"%2\" is missing").arg(key, recordID.recordName))};
        }
        // Even a read operation writes to disk here, so a full or read-only asset folder can make
        // a fetch fail.
        Result<CloudAsset, FileError> file = m_assets.store(asset.blob(0));
        if (!file)
            return Failure{
                CloudError::make(CloudErrorCode::InternalError,
                                 QStringLiteral("cannot write an asset file: %1").arg(file.error().description))};
        record.setValue(key, *file);
    }
    return record;
}

Result<CloudRecordZone, CloudError> LocalCloudDatabase::fetchZone(const CloudZoneID &zoneID)
{
    return call<CloudRecordZone>(CloudOperation::FetchZone, Access::Read,
                                 [&](Session &session, const Account &account) -> Result<CloudRecordZone, CloudError> {
                                     if (Result<qint64, CloudError> zone = liveZone(session, account, zoneID); !zone)
                                         return Failure{zone.error()};
                                     return CloudRecordZone{zoneID};
                                 });
}

// Creates the zone unless it is already there. Saving an existing zone succeeds without a new
// sequence number, so it does not show up as a change in `fetchDatabaseChanges`.
Result<CloudRecordZone, CloudError> LocalCloudDatabase::saveZone(const CloudRecordZone &zone)
{
    return call<CloudRecordZone>(CloudOperation::SaveZone, Access::Write,
                                 [&](Session &session, const Account &account) -> Result<CloudRecordZone, CloudError> {
                                     Result<qint64, CloudError> existing = liveZone(session, account, zone.zoneID);
                                     if (existing)
                                         return zone;
                                     // ZoneNotFound and UserDeletedZone both mean that the name is
                                     // free, so a purged zone can be created again. An invalid
                                     // name or another owner is passed back as the error it is.
                                     if (existing.error().code != CloudErrorCode::ZoneNotFound &&
                                         existing.error().code != CloudErrorCode::UserDeletedZone)
                                         return Failure{existing.error()};
                                     const qint64 sequence = session.nextSequence();
                                     // `?3` fills both sequence columns. A new zone thus counts as
                                     // changed from the start, and the next database fetch lists
                                     // it even while it has no records.
                                     session
                                         .query(QStringLiteral("INSERT INTO zones (user_id, name, created_sequence, "
                                                               "changed_sequence) VALUES (?1, ?2, ?3, ?3)"),
                                                {*account.userID, zone.zoneID.zoneName, sequence})
                                         .run();
                                     return zone;
                                 });
}

Result<void, CloudError> LocalCloudDatabase::deleteZone(const CloudZoneID &zoneID)
{
    return removeZone(zoneID, false);
}

Result<void, CloudError> LocalCloudDatabase::purgeZone(const CloudZoneID &zoneID)
{
    return removeZone(zoneID, true);
}

// Deletes a zone with all it holds and leaves a tombstone in its place. The `purged` flag decides
// later whether `liveZone` answers UserDeletedZone or ZoneNotFound, and which reason
// `fetchDatabaseChanges` gives for the deletion.
Result<void, CloudError> LocalCloudDatabase::removeZone(const CloudZoneID &zoneID, bool purged)
{
    // A purge is what the user does, not a call of the program: no fault stands in for it.
    const std::optional<CloudOperation> operation = purged ? std::nullopt : std::optional(CloudOperation::DeleteZone);
    return call<void>(
        operation, Access::Write, [&](Session &session, const Account &account) -> Result<void, CloudError> {
            Result<qint64, CloudError> zone = liveZone(session, account, zoneID);
            if (!zone)
                return Failure{zone.error()};
            const qint64 sequence = session.nextSequence();
            // The assets go first because they are found through the zone's rows in `records`.
            // With those rows gone, the subquery would match nothing and the asset bytes would
            // stay behind.
            session
                .query(QStringLiteral(
                           "DELETE FROM record_assets WHERE record_id IN (SELECT id FROM records WHERE zone_id = ?1)"),
                       {*zone})
                .run();
            session.query(QStringLiteral("DELETE FROM records WHERE zone_id = ?1"), {*zone}).run();
            // The tombstones of single records go too: from here on the zone's own tombstone tells
            // clients that everything in it is gone.
            session.query(QStringLiteral("DELETE FROM record_tombstones WHERE zone_id = ?1"), {*zone}).run();
            session.query(QStringLiteral("DELETE FROM zones WHERE id = ?1"), {*zone}).run();
            // OR REPLACE lets a name be deleted, created and deleted again. The newest sequence
            // and reason take the place of the old ones.
            session
                .query(
                    QStringLiteral("INSERT OR REPLACE INTO zone_tombstones (user_id, name, deleted_sequence, purged) "
                                   "VALUES (?1, ?2, ?3, ?4)"),
                    {*account.userID, zoneID.zoneName, sequence, qint64(purged ? 1 : 0)})
                .run();
            return {};
        });
}

Result<CloudRecord, CloudError> LocalCloudDatabase::fetchRecord(const CloudRecordID &recordID,
                                                                const CloudDesiredKeys &desiredKeys)
{
    return call<CloudRecord>(
        CloudOperation::FetchRecord, Access::Read,
        [&](Session &session, const Account &account) -> Result<CloudRecord, CloudError> {
            Result<qint64, CloudError> zone = liveZone(session, account, recordID.zoneID);
            if (!zone)
                return Failure{zone.error()};
            const std::optional<StoredRecord> stored = storedRecord(session, *zone, recordID.recordName);
            if (!stored) {
                // Tells a failed query from a missing record; the empty record is a placeholder
                // and not an answer.
                if (session.failed())
                    return CloudRecord();
                return Failure{CloudError::make(CloudErrorCode::UnknownItem,
                                                QStringLiteral("record \"%1\"").arg(recordID.recordName))};
            }
            return materialized(session, recordID, *stored, desiredKeys);
        });
}

// Does the part of a save that needs no database: it checks names, type and keys, measures the
// assets and encodes the fields. Asset contents are not loaded here, only their sizes, so a
// request with many large files does not hold them all in memory at once. The first fault found
// ends the check.
Result<LocalCloudDatabase::PreparedSave, CloudError> LocalCloudDatabase::prepareSave(const CloudRecord &record) const
{
    const CloudRecordID &id = record.recordID();
    if (!isValidCloudRecordName(id.recordName))
        return Failure{invalid(QStringLiteral("invalid record name \"%1\"").arg(id.recordName))};
    if (!isValidCloudRecordType(record.recordType()))
        return Failure{invalid(QStringLiteral("invalid record type \"%1\"").arg(record.recordType()))};
    PreparedSave save;
    for (auto field = record.fields().constBegin(); field != record.fields().constEnd(); ++field) {
        if (!isValidCloudFieldKey(field.key()))
            return Failure{invalid(QStringLiteral("invalid field key \"%1\"").arg(field.key()))};
        const CloudAsset *asset = std::get_if<CloudAsset>(&field.value());
        if (!asset)
            continue;
        // A file that is missing or too large is found here, before anything is written.
        // `writeSave` checks again, because the file can change in between.
        Result<qint64, FileError> size = asset->fileSize();
        if (!size)
            return Failure{assetUnreadable(*asset, size.error())};
        if (*size > maximumAssetBytes)
            return Failure{assetTooLarge(field.key())};
        save.assets.append({field.key(), *asset});
    }
    save.fields = LocalFieldCodec::encode(record.fields());
    // Covers the encoded fields alone. The contents of each asset have their own limit,
    // `maximumAssetBytes`, and are stored in a separate table.
    if (save.fields.size() > maximumRecordBytes)
        return Failure{CloudError::make(
            CloudErrorCode::LimitExceeded,
            QStringLiteral("the record \"%1\" is larger than %2 bytes").arg(id.recordName).arg(maximumRecordBytes))};
    return save;
}

// Decides whether a save may go ahead against what the file holds; none means yes. It only reads,
// so `modifyRecords` can run it over all items before the first write.
std::optional<CloudError> LocalCloudDatabase::checkSave(Session &session, const CloudRecord &record,
                                                        const std::optional<StoredRecord> &stored,
                                                        CloudSavePolicy policy) const
{
    // Comes before the policy, so even AllKeys cannot change a record's type. `writeSave` relies
    // on this: its UPDATE leaves the type column alone.
    if (stored && stored->type != record.recordType())
        return invalid(QStringLiteral("the record \"%1\" has the type %2 on the server")
                           .arg(record.recordID().recordName, stored->type));
    if (policy == CloudSavePolicy::AllKeys)
        return std::nullopt;
    // A change tag shows that the caller once got this record from the database, so its absence
    // now means a deletion. Without a tag the record is new and may be inserted.
    if (!stored && record.recordChangeTag())
        return CloudError::make(
            CloudErrorCode::UnknownItem,
            QStringLiteral("record \"%1\" was deleted on the server").arg(record.recordID().recordName));
    // A record sent without a tag differs from any stored tag, so creating a name that is already
    // taken is a conflict as well. For example, a copy with tag "a" is refused once another save
    // has moved the stored tag to "c".
    if (stored && record.recordChangeTag() != stored->changeTag) {
        CloudError conflict = CloudError::make(CloudErrorCode::ServerRecordChanged,
                                               QStringLiteral("record \"%1\"").arg(record.recordID().recordName));
        // The conflict carries the server's record with all its fields, assets included, so that
        // the caller can merge without another fetch.
        Result<CloudRecord, CloudError> server = materialized(session, record.recordID(), *stored, std::nullopt);
        if (!server)
            return server.error();
        conflict.serverRecord = std::make_shared<const CloudRecord>(std::move(server).value());
        return conflict;
    }
    return std::nullopt;
}

// Writes one checked record and returns it with its new system fields. `stored` must be the row
// found earlier in the same write, since it decides between update and insert. The fields are
// replaced as a whole: a key missing from `record` is gone afterwards.
Result<CloudRecord, CloudError> LocalCloudDatabase::writeSave(Session &session, const CloudRecord &record,
                                                              const PreparedSave &save, qint64 zoneRowID,
                                                              const std::optional<StoredRecord> &stored) const
{
    // One number serves as change tag, as the record's `changed_sequence` and as the zone's, so
    // the tag and both change feeds agree on when the save happened.
    const qint64 sequence = session.nextSequence();
    const QString tag = changeTagFor(sequence);
    const double now = m_clock.now().secondsSinceReference();
    qint64 rowID = 0;
    double created = now;
    if (stored) {
        rowID = stored->rowID;
        created = stored->created;
        session
            .query(
                QStringLiteral("UPDATE records SET change_tag = ?2, fields = ?3, modified = ?4, changed_sequence = ?5 "
                               "WHERE id = ?1"),
                {rowID, tag, save.fields, now, sequence})
            .run();
        // The old assets are all dropped and the sent ones inserted below. This also removes the
        // bytes of a field that is no longer an asset or no longer present.
        session.query(QStringLiteral("DELETE FROM record_assets WHERE record_id = ?1"), {rowID}).run();
    } else {
        Session::Query inserted = session.query(
            QStringLiteral(
                "INSERT INTO records (zone_id, name, type, change_tag, fields, created, modified, changed_sequence) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7) RETURNING id"),
            {zoneRowID, record.recordID().recordName, record.recordType(), tag, save.fields, now, sequence});
        // RETURNING gives the id of the new row, which the asset rows below need as their
        // `record_id`.
        if (inserted.next())
            rowID = inserted.int64(0);
        // A record created again under a deleted name must lose its tombstone. Otherwise
        // `fetchZoneChanges` could list the same name as both changed and deleted.
        session
            .query(QStringLiteral("DELETE FROM record_tombstones WHERE zone_id = ?1 AND name = ?2"),
                   {zoneRowID, record.recordID().recordName})
            .run();
    }
    for (const auto &[key, asset] : save.assets) {
        // The cap holds the read itself: a file that grew since it was measured is not read whole.
        Result<QByteArray, FileError> bytes = asset.readUpTo(maximumAssetBytes + 1);
        if (!bytes)
            return Failure{assetUnreadable(asset, bytes.error())};
        // The one extra byte asked for above reveals a file that is too long: one of exactly
        // `maximumAssetBytes` passes, while one a byte longer comes back with a size above the
        // limit.
        if (bytes->size() > maximumAssetBytes)
            return Failure{assetTooLarge(key)};
        session
            .query(QStringLiteral("INSERT INTO record_assets (record_id, field, bytes) VALUES (?1, ?2, ?3)"),
                   {rowID, key, *bytes})
            .run();
    }
    // Marks the zone as changed, which is how `fetchDatabaseChanges` learns that a record in it
    // was saved.
    session.query(QStringLiteral("UPDATE zones SET changed_sequence = ?2 WHERE id = ?1"), {zoneRowID, sequence}).run();

    // Built from the values just written, so tag and dates match what a later fetch reads. The
    // assets in it are those the caller sent, not files of the asset cache.
    CloudRecord saved(CloudRecordSystemFields{record.recordID(), record.recordType(), tag, Date(created), Date(now)});
    for (auto field = record.fields().constBegin(); field != record.fields().constEnd(); ++field)
        saved.setValue(field.key(), field.value());
    return saved;
}

// Removes a record and leaves a tombstone with its type, which the change feed reports with the
// deletion. A record that is not there is no error: nothing is written, no sequence number is
// used, and `modifyRecords` still lists the id as deleted.
void LocalCloudDatabase::writeDelete(Session &session, qint64 zoneRowID, const QString &name,
                                     const std::optional<StoredRecord> &stored) const
{
    if (!stored)
        return;
    const qint64 sequence = session.nextSequence();
    session.query(QStringLiteral("DELETE FROM record_assets WHERE record_id = ?1"), {stored->rowID}).run();
    session.query(QStringLiteral("DELETE FROM records WHERE id = ?1"), {stored->rowID}).run();
    // The tombstone takes a new sequence number, so a client whose token predates the deletion is
    // told of it, as the raised number of the zone below tells it to look there.
    session
        .query(QStringLiteral("INSERT OR REPLACE INTO record_tombstones (zone_id, name, type, deleted_sequence) "
                              "VALUES (?1, ?2, ?3, ?4)"),
               {zoneRowID, name, stored->type, sequence})
        .run();
    session.query(QStringLiteral("UPDATE zones SET changed_sequence = ?2 WHERE id = ?1"), {zoneRowID, sequence}).run();
}

// Saves and deletes a batch in one write. Items are prepared first; inside the write, one pass
// checks all of them and a second one writes. The split is what makes `atomically` work: by the
// time the first row changes, it is known which zones have a failed item. An item's own error is
// reported in the result and does not fail the call.
Result<CloudModifyRecordsResult, CloudError>
LocalCloudDatabase::modifyRecords(const QList<CloudRecord> &recordsToSave,
                                  const QList<CloudRecordID> &recordIDsToDelete, CloudSavePolicy policy,
                                  bool atomically)
{
    if (recordsToSave.size() + recordIDsToDelete.size() > maximumItemsPerRequest)
        return Failure{
            CloudError::make(CloudErrorCode::LimitExceeded,
                             QStringLiteral("more than %1 items in one request").arg(maximumItemsPerRequest))};

    // One save or deletion on its way through the passes. Once `error` is set, later steps leave
    // the item alone and it ends in one of the failed lists.
    struct Item {
        CloudRecordID id;
        // The record to save as it was sent; none for a deletion.
        std::optional<CloudRecord> record;
        // Set when `prepareSave` succeeded. A save without it has an error instead, so the second
        // pass may dereference it for items without one.
        std::optional<PreparedSave> save;
        std::optional<CloudError> error;
        qint64 zoneRowID = 0;
        // The row as the checking pass found it, before any item of the request was written.
        std::optional<StoredRecord> stored;
    };
    QList<Item> items;
    QSet<CloudRecordID> seen;
    // Adds an item and refuses an id that was already seen, be it among the saves or the
    // deletions. The first one stands and the later one gets the error, though with `atomically`
    // that error also fails the first. The check matters because `stored` is read before the
    // writes: a second item for the same record would act on an outdated row.
    const auto admit = [&](Item &item) {
        if (!item.error && seen.contains(item.id))
            item.error =
                invalid(QStringLiteral("the record \"%1\" appears twice in one request").arg(item.id.recordName));
        seen.insert(item.id);
        items.append(std::move(item));
    };
    // Files are read before the write lock is taken.
    for (const CloudRecord &record : recordsToSave) {
        Item item{record.recordID(), record, std::nullopt, std::nullopt, 0, std::nullopt};
        Result<PreparedSave, CloudError> prepared = prepareSave(record);
        if (prepared)
            item.save = std::move(prepared).value();
        else
            item.error = prepared.error();
        admit(item);
    }
    for (const CloudRecordID &id : recordIDsToDelete) {
        Item item{id, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt};
        if (!isValidCloudRecordName(id.recordName))
            item.error = invalid(QStringLiteral("invalid record name \"%1\"").arg(id.recordName));
        admit(item);
    }

    return call<CloudModifyRecordsResult>(
        CloudOperation::ModifyRecords, Access::Write,
        [&](Session &session, const Account &account) -> Result<CloudModifyRecordsResult, CloudError> {
            QSet<CloudZoneID> failedZones;
            for (Item &item : items) {
                // An item that already failed does not use up a fault planned for its record.
                if (!item.error)
                    item.error = m_faults.take(item.record ? CloudOperation::SaveRecord : CloudOperation::DeleteRecord,
                                               item.id.recordName);
                if (!item.error) {
                    Result<qint64, CloudError> zone = liveZone(session, account, item.id.zoneID);
                    if (zone) {
                        item.zoneRowID = *zone;
                        item.stored = storedRecord(session, *zone, item.id.recordName);
                        if (item.record)
                            item.error = checkSave(session, *item.record, item.stored, policy);
                    } else {
                        item.error = zone.error();
                    }
                }
                // Collected even when `atomically` is false; the second pass then does not look at
                // it.
                if (item.error)
                    failedZones.insert(item.id.zoneID);
            }
            // A failed query can pass for a missing record and give misleading item errors. Those
            // are dropped here, before anything is written.
            if (session.failed())
                return CloudModifyRecordsResult();

            CloudModifyRecordsResult result;
            for (Item &item : items) {
                // With `atomically`, a failure holds back the other items of its zone but not
                // those of other zones. If A and B are in one zone, C is in another and B fails,
                // then A gets BatchRequestFailed, B keeps its own error and C is written.
                if (!item.error && atomically && failedZones.contains(item.id.zoneID))
                    item.error = CloudError::make(
                        CloudErrorCode::BatchRequestFailed,
                        QStringLiteral("another record of the zone \"%1\" failed").arg(item.id.zoneID.zoneName));
                if (item.record) {
                    if (item.error) {
                        result.failedRecordSaves.append(CloudFailedRecordSave{*item.record, *item.error});
                        continue;
                    }
                    Result<CloudRecord, CloudError> saved =
                        writeSave(session, *item.record, *item.save, item.zoneRowID, item.stored);
                    // An asset that became unreadable or too large after it was measured fails the
                    // entire call, not just this item. Earlier items may already be written at
                    // this point, so a partial result would not keep the promise of `atomically`.
                    if (!saved)
                        return Failure{saved.error()};
                    result.savedRecords.append(std::move(saved).value());
                } else if (item.error) {
                    result.failedRecordDeletes.append(CloudFailedRecordDelete{item.id, *item.error});
                } else {
                    writeDelete(session, item.zoneRowID, item.id.recordName, item.stored);
                    result.deletedRecordIDs.append(item.id);
                }
            }
            return result;
        });
}

// Gives one page of a zone's changes, oldest first, and a token from which the next call goes on.
// Without a token the page starts from the beginning and holds only records that exist; with one,
// deletions are included.
Result<CloudZoneChangesPage, CloudError>
LocalCloudDatabase::fetchZoneChanges(const CloudZoneID &zoneID, const std::optional<CloudChangeToken> &since,
                                     const CloudDesiredKeys &desiredKeys, int resultsLimit)
{
    if (resultsLimit < 1)
        return Failure{invalid(QStringLiteral("a results limit below 1"))};
    // A limit above `maximumItemsPerRequest` is lowered without an error, so callers must go by
    // `moreComing` and not by the size of the page.
    const qint64 limit = std::min<qint64>(resultsLimit, maximumItemsPerRequest);
    return call<CloudZoneChangesPage>(
        CloudOperation::FetchZoneChanges, Access::Read,
        [&](Session &session, const Account &account) -> Result<CloudZoneChangesPage, CloudError> {
            Result<qint64, CloudError> zone = liveZone(session, account, zoneID);
            if (!zone)
                return Failure{zone.error()};
            // The last number given out in the whole file, not just in this zone. It bounds the
            // tokens accepted here and is what the final page's token covers.
            const qint64 last = session.lastSequence();
            qint64 after = 0;
            if (since) {
                const std::optional<qint64> sequence =
                    tokenSequence(since, LocalChangeToken::Kind::Zone, m_file.identity(), *zone, last);
                if (!sequence)
                    return Failure{CloudError::make(
                        CloudErrorCode::ChangeTokenExpired,
                        QStringLiteral("the token is not one of the zone \"%1\"").arg(zoneID.zoneName))};
                after = *sequence;
            }

            struct Row {
                bool deleted;
                QString name;
                StoredRecord stored;
                qint64 sequence;
            };
            QList<Row> rows;
            {
                // One row beyond the limit is asked for, to learn whether more follow without a
                // separate count. The rows are collected first and the query ends with its block,
                // before `materialized` runs queries of its own. Without a token there is nothing
                // the caller could have to delete, so tombstones are left out.
                Session::Query query =
                    session.query(since ? allChangesSql : recordChangesSql, {*zone, after, limit + 1});
                while (query.next()) {
                    rows.append(Row{query.int64(0) == 1, query.text(1),
                                    StoredRecord{query.int64(7), query.text(2), query.text(3), query.blob(4),
                                                 query.real(5), query.real(6)},
                                    query.int64(8)});
                }
            }
            CloudZoneChangesPage page;
            // With a limit of 2 and changes at 5, 7 and 9, three rows come back. The one at 9 is
            // dropped and `moreComing` is set.
            page.moreComing = rows.size() > limit;
            if (page.moreComing)
                rows.removeLast();
            for (const Row &row : rows) {
                const CloudRecordID id{row.name, zoneID};
                if (row.deleted) {
                    page.changes.deletions.append(CloudRecordDeletion{id, row.stored.type});
                    continue;
                }
                Result<CloudRecord, CloudError> record = materialized(session, id, row.stored, desiredKeys);
                if (!record)
                    return Failure{record.error()};
                page.changes.modifications.append(std::move(record).value());
            }
            // An unfinished page covers only its last row: in the example the token says 7, and
            // the next call starts with 9. A complete page covers everything up to `last`, even if
            // the zone's own last change is older. As the limit is at least 1, `rows` still has an
            // entry whenever more is coming.
            const qint64 through = page.moreComing ? rows.last().sequence : last;
            page.changeToken =
                LocalChangeToken{LocalChangeToken::Kind::Zone, m_file.identity(), *zone, through}.encoded();
            return page;
        });
}

// Tells which zones were deleted and which have changes since the token, not what changed in them;
// that is the part of `fetchZoneChanges`. There is no limit and no paging, so the new token always
// covers the file's last sequence.
Result<CloudDatabaseChangesPage, CloudError>
LocalCloudDatabase::fetchDatabaseChanges(const std::optional<CloudChangeToken> &since)
{
    return call<CloudDatabaseChangesPage>(
        CloudOperation::FetchDatabaseChanges, Access::Read,
        [&](Session &session, const Account &account) -> Result<CloudDatabaseChangesPage, CloudError> {
            const qint64 user = *account.userID;
            const qint64 last = session.lastSequence();
            qint64 after = 0;
            if (since) {
                const std::optional<qint64> sequence =
                    tokenSequence(since, LocalChangeToken::Kind::Database, m_file.identity(), user, last);
                if (!sequence)
                    return Failure{CloudError::make(CloudErrorCode::ChangeTokenExpired,
                                                    QStringLiteral("the token is not one of this database"))};
                after = *sequence;
            }
            CloudDatabaseChangesPage page;
            // A first fetch lists no deletions, as a caller without a token knows of no zones to
            // remove. A zone deleted and created again since the token appears in both lists,
            // because its tombstone stays.
            if (since) {
                Session::Query deleted = session.query(
                    QStringLiteral(
                        "SELECT name, purged FROM zone_tombstones WHERE user_id = ?1 AND deleted_sequence > ?2 "
                        "ORDER BY deleted_sequence"),
                    {user, after});
                while (deleted.next()) {
                    page.changes.deletions.append(CloudZoneDeletion{
                        CloudZoneID{deleted.text(0)},
                        deleted.int64(1) ? CloudZoneDeletion::Reason::Purged : CloudZoneDeletion::Reason::Deleted});
                }
            }
            // A zone's `changed_sequence` rises with each save or deletion of a record in it, so
            // one comparison per zone is enough and the records need not be read.
            Session::Query changed = session.query(
                QStringLiteral("SELECT name FROM zones WHERE user_id = ?1 AND changed_sequence > ?2 ORDER BY name"),
                {user, after});
            while (changed.next())
                page.changes.modifications.append(CloudZoneID{changed.text(0)});
            page.changeToken =
                LocalChangeToken{LocalChangeToken::Kind::Database, m_file.identity(), user, last}.encoded();
            return page;
        });
}

// Subscription ids follow the same rules as record names. An invalid one is refused before a
// planned fault is used up.
Result<void, CloudError> LocalCloudDatabase::saveSubscription(const QString &subscriptionID)
{
    if (!isValidCloudRecordName(subscriptionID))
        return Failure{invalid(QStringLiteral("invalid subscription id \"%1\"").arg(subscriptionID))};
    return call<void>(CloudOperation::SaveSubscription, Access::Write,
                      [&](Session &session, const Account &account) -> Result<void, CloudError> {
                          // OR IGNORE makes a repeated save succeed without a second row. No
                          // sequence number is taken, so a subscription does not appear in the
                          // change feeds.
                          session
                              .query(
                                  QStringLiteral("INSERT OR IGNORE INTO subscriptions (user_id, id) VALUES (?1, ?2)"),
                                  {*account.userID, subscriptionID})
                              .run();
                          return {};
                      });
}

} // namespace talvor

/*
 * Carries a batch of record changes from the caller's lists to numbered commits on a WebDAV
 * server. prepare() runs first and gives items that hold either work or an error; write() groups
 * them by zone, and commitZone() settles each group against the zone state that the reader keeps.
 * An error set on an item leaves it out of the commit but keeps it in the answer, while a returned
 * Failure ends the whole call. The commit number acts as the lock between computers: its folder is
 * claimed, then filled, and only then does the state in memory move forward.
 */
#include "platform/webdav/WebDavRecordWriter.h"

#include "core/Sha256.h"
#include "core/UuidText.h"
#include "platform/webdav/WebDavRecordReader.h"
#include "platform/webdav/WebDavRequests.h"
#include "platform/webdav/WebDavZoneFolders.h"

#include <QHash>
#include <QThread>

#include <algorithm>

namespace talvor {

using webdav::invalid;
using webdav::sendInRounds;

// The options are copied, but everything else is held by reference, so the client, layout, clock,
// folders, reader and records must outlive this object.
WebDavRecordWriter::WebDavRecordWriter(const WebDavClient &client, const WebDavLayout &layout, const Clock &clock,
                                       WebDavDatabaseOptions options, WebDavZoneFolders &folders,
                                       WebDavZoneReader &reader, const WebDavRecordReader &records)
    : m_client(client),
      m_layout(layout),
      m_clock(clock),
      m_options(options),
      m_folders(folders),
      m_reader(reader),
      m_records(records)
{
}

// Every input gives exactly one item, saves first and deletions after them, and a bad input
// becomes an item with an error instead of ending the run. The first error found in a record stops
// the work on its remaining fields, so no further asset files are read for it.
QList<WebDavRecordWriter::Item> WebDavRecordWriter::prepare(const QList<CloudRecord> &recordsToSave,
                                                            const QList<CloudRecordID> &recordIDsToDelete)
{
    QList<Item> items;
    items.reserve(recordsToSave.size() + recordIDsToDelete.size());
    QSet<CloudRecordID> seen;
    // The first item with an ID takes it, even when that item has failed. A save refused for a bad
    // field key, followed by a deletion of the same record, leaves both with errors: the save with
    // its own, the deletion as a duplicate. An item that already has an error keeps it.
    const auto admit = [&](Item item) {
        if (!item.error && seen.contains(item.id))
            item.error = invalid(QStringLiteral("the record \"%1\" appears twice in one request").arg(item.id.recordName));
        seen.insert(item.id);
        items.append(std::move(item));
    };
    for (const CloudRecord &record : recordsToSave) {
        Item item{record.recordID(), record, {}, {}, std::nullopt};
        if (!isValidCloudRecordName(item.id.recordName))
            item.error = invalid(QStringLiteral("invalid record name \"%1\"").arg(item.id.recordName));
        else if (!isValidCloudRecordType(record.recordType()))
            item.error = invalid(QStringLiteral("invalid record type \"%1\"").arg(record.recordType()));
        // Only text values count towards the record limit; keys, integers and assets do not.
        qint64 textBytes = 0;
        for (auto field = record.fields().constBegin(); field != record.fields().constEnd() && !item.error; ++field) {
            if (!isValidCloudFieldKey(field.key())) {
                item.error = invalid(QStringLiteral("invalid field key \"%1\"").arg(field.key()));
            } else if (const QString *text = std::get_if<QString>(&field.value())) {
                // The size is that of the UTF-8 form, not of the QString: "é" is one QChar but
                // adds two bytes.
                textBytes += text->toUtf8().size();
                item.fields.insert(field.key(), *text);
            } else if (const qint64 *integer = std::get_if<qint64>(&field.value())) {
                item.fields.insert(field.key(), *integer);
            } else {
                // Whatever is neither text nor integer is taken to be an asset, so a further kind
                // of field value would throw std::bad_variant_access here. The one byte read
                // beyond the cap is what tells the cases apart: a file of exactly the maximum
                // gives that many bytes and passes, while any longer file gives one more and is
                // refused.
                const CloudAsset &asset = std::get<CloudAsset>(field.value());
                // The cap holds the read itself: a file larger than the cloud takes is never read whole.
                Result<QByteArray, FileError> bytes = asset.readUpTo(CloudDatabase::maximumAssetBytes + 1);
                if (!bytes)
                    item.error = CloudError::make(CloudErrorCode::AssetFileNotFound,
                                                  QStringLiteral("%1: %2").arg(asset.filePath(), bytes.error().description));
                else if (bytes->size() > CloudDatabase::maximumAssetBytes)
                    item.error = CloudError::make(CloudErrorCode::LimitExceeded,
                                                  QStringLiteral("the asset \"%1\" is larger than %2 bytes")
                                                      .arg(field.key())
                                                      .arg(CloudDatabase::maximumAssetBytes));
                else {
                    // The digest and the size must be taken before the bytes move into the upload.
                    // The commit will carry only this reference; the content travels separately,
                    // under the digest as its file name.
                    const QString digest = sha256Hex(*bytes);
                    item.fields.insert(field.key(), WebDavAssetReference{digest, bytes->size()});
                    item.uploads.append(Upload{digest, std::move(bytes).value()});
                }
            }
        }
        if (!item.error && textBytes > CloudDatabase::maximumRecordBytes)
            item.error = CloudError::make(CloudErrorCode::LimitExceeded,
                                          QStringLiteral("the record \"%1\" is larger than %2 bytes")
                                              .arg(item.id.recordName)
                                              .arg(CloudDatabase::maximumRecordBytes));
        admit(std::move(item));
    }
    for (const CloudRecordID &id : recordIDsToDelete) {
        // An item without a record means a deletion from here on; write() and commitZone() tell
        // the two kinds apart by that alone.
        Item item{id, std::nullopt, {}, {}, std::nullopt};
        if (!isValidCloudRecordName(id.recordName))
            item.error = invalid(QStringLiteral("invalid record name \"%1\"").arg(id.recordName));
        admit(std::move(item));
    }
    return items;
}

// Failures of single records or of one zone are written into the items, which is why they are not
// const. Only errors that make going on pointless come back as a Failure, and then no per-record
// outcomes are returned. Atomic means atomic within a zone: a failed record in one zone does not
// hold back the others.
Result<CloudModifyRecordsResult, CloudError> WebDavRecordWriter::write(QList<Item> &items, CloudSavePolicy policy,
                                                                       bool atomically)
{
    // The zones are listed apart from the hash because a QHash iterates in no fixed order; the
    // list keeps the order in which the request first names them.
    QList<CloudZoneID> zones;
    QHash<CloudZoneID, QList<Item *>> byZone;
    for (Item &item : items) {
        if (!byZone.contains(item.id.zoneID))
            zones.append(item.id.zoneID);
        // The groups point into the caller's list, so nothing may be added to or removed from it
        // until the results are gathered.
        byZone[item.id.zoneID].append(&item);
    }
    CloudModifyRecordsResult result;
    for (const CloudZoneID &zoneID : zones) {
        if (Result<void, CloudError> committed = commitZone(zoneID, byZone[zoneID], policy, atomically, result); !committed)
            return Failure{committed.error()};
    }
    // The outcome of each item in the order they came.
    CloudModifyRecordsResult ordered;
    for (const Item &item : items) {
        if (item.record) {
            if (item.error) {
                ordered.failedRecordSaves.append(CloudFailedRecordSave{*item.record, *item.error});
                continue;
            }
            // At most one saved record matches, since prepare() lets only one item per ID through
            // without an error.
            for (const CloudRecord &saved : std::as_const(result.savedRecords)) {
                if (saved.recordID() == item.id)
                    ordered.savedRecords.append(saved);
            }
        } else if (item.error) {
            ordered.failedRecordDeletes.append(CloudFailedRecordDelete{item.id, *item.error});
        } else {
            // This includes deletions of records the zone never held: they get no error and so
            // count as done.
            ordered.deletedRecordIDs.append(item.id);
        }
    }
    return ordered;
}

// Under a policy other than AllKeys, a save passes only if its change tag equals the stored one,
// or if there is neither a stored record nor a tag. A record without a tag therefore conflicts
// with one already stored. AllKeys skips the comparison of tags, but a change of type is refused
// under every policy.
std::optional<CloudError> WebDavRecordWriter::checkSave(const WebDavLoadedZone &zone, const CloudRecord &record,
                                                        const WebDavRecordState *stored, CloudSavePolicy policy) const
{
    if (stored && stored->type != record.recordType())
        return invalid(QStringLiteral("the record \"%1\" has the type %2 on the server")
                           .arg(record.recordID().recordName, stored->type));
    if (policy == CloudSavePolicy::AllKeys)
        return std::nullopt;
    if (!stored && record.recordChangeTag())
        return CloudError::make(CloudErrorCode::UnknownItem,
                                QStringLiteral("record \"%1\" was deleted on the server").arg(record.recordID().recordName));
    if (stored && record.recordChangeTag() != stored->changeTag) {
        CloudError conflict =
            CloudError::make(CloudErrorCode::ServerRecordChanged, QStringLiteral("record \"%1\"").arg(record.recordID().recordName));
        // The conflict carries the server's record so that the caller can merge. If that record
        // cannot be put together, the error from doing so is reported in place of the conflict.
        Result<QList<CloudRecord>, CloudError> server =
            m_records.materialized(zone, record.recordID().zoneID, {{record.recordID().recordName, stored}}, std::nullopt);
        if (!server)
            return server.error();
        conflict.serverRecord = std::make_shared<const CloudRecord>(server->constFirst());
        return conflict;
    }
    return std::nullopt;
}

Result<void, CloudError> WebDavRecordWriter::upload(const WebDavLoadedZone &zone, const QList<Upload> &uploads)
{
    QList<WebDavRequest> requests;
    QSet<QString> seen;
    for (const Upload &asset : uploads) {
        // Two fields or records with the same content share one digest and are sent once.
        if (seen.contains(asset.digest))
            continue;
        seen.insert(asset.digest);
        // Named by its digest: writing it again, over a file some earlier upload left half done,
        // writes the same bytes.
        requests.append({"PUT", m_layout.assetsFolder(zone.folder, zone.incarnation) + asset.digest,
                         {{"Content-Type", "application/octet-stream"}}, asset.bytes});
    }
    Result<QList<WebDavAnswer>, CloudError> answers = sendInRounds(m_client, requests);
    if (!answers)
        return Failure{answers.error()};
    for (const WebDavAnswer &answer : *answers) {
        if (!answer.succeeded())
            return Failure{answer.cloudError(QStringLiteral("writing an asset"))};
    }
    return {};
}

// Each attempt reads the zone, checks the items against it, deals with a pending claim, sends the
// assets, claims a number and writes the commit. Losing the number to another computer starts the
// next attempt, which builds a new commit from the newer state. An error given to an item in one
// attempt stays in the next, so that item is not tried again.
Result<void, CloudError> WebDavRecordWriter::commitZone(const CloudZoneID &zoneID, QList<Item *> &items,
                                                        CloudSavePolicy policy, bool atomically,
                                                        CloudModifyRecordsResult &result)
{
    const auto failRest = [&](const CloudError &error) {
        for (Item *item : items) {
            if (!item->error)
                item->error = error;
        }
    };
    const auto anyFailed = [&] {
        return std::any_of(items.begin(), items.end(), [](const Item *item) { return item->error.has_value(); });
    };
    bool uploaded = false;
    for (int attempt = 0; attempt < m_options.commitAttempts; ++attempt) {
        Result<WebDavLoadedZone *, CloudError> found = m_reader.refresh(zoneID);
        if (!found) {
            // These two codes concern this zone alone, so they are noted on its items and the
            // other zones still get their turn. Any other error ends the whole call.
            const CloudErrorCode code = found.error().code;
            if (code != CloudErrorCode::ZoneNotFound && code != CloudErrorCode::InvalidArguments)
                return Failure{found.error()};
            failRest(found.error());
            return {};
        }
        WebDavLoadedZone &zone = **found;
        WebDavCommit commit;
        // With the head at 41 this commit asks for 42. If another computer takes 42 first, the
        // claim below fails and the next attempt counts from the head it then reads.
        commit.number = zone.state.head() + 1;
        commit.id = newUuidText();
        commit.date = m_clock.now().secondsSinceReference();
        QList<Item *> written;
        QList<Upload> uploads;
        for (Item *item : items) {
            if (item->error)
                continue;
            const auto stored = zone.state.records().constFind(item->id.recordName);
            const WebDavRecordState *state = stored == zone.state.records().constEnd() ? nullptr : &stored.value();
            if (item->record) {
                if (std::optional<CloudError> error = checkSave(zone, *item->record, state, policy)) {
                    item->error = *error;
                    continue;
                }
                commit.saves.append(WebDavCommit::Save{item->id.recordName, item->record->recordType(), item->fields});
                uploads.append(item->uploads);
            } else if (state) {
                // The type is taken from the stored state, as a deletion request names only the
                // ID.
                commit.deletions.append(WebDavCommit::Deletion{item->id.recordName, state->type});
            }
            written.append(item);
        }
        // Errors from prepare() count here as well as those just found. Items that failed
        // themselves keep their own error, and the rest are told that another record failed.
        if (atomically && anyFailed()) {
            failRest(CloudError::make(CloudErrorCode::BatchRequestFailed,
                                      QStringLiteral("another record of the zone \"%1\" failed").arg(zoneID.zoneName)));
            return {};
        }
        if (written.isEmpty())
            return {};
        if (commit.saves.isEmpty() && commit.deletions.isEmpty())
            return {}; // only deletions of records that are not there: nothing to write
        if (zone.busy) {
            // A claim this computer made and could not fill is taken back; another's waits.
            const QString claim = m_layout.commitFolder(zone.folder, zone.incarnation, zone.busyNumber);
            if (m_abandonedClaims.contains(claim)) {
                Result<WebDavAnswer, WebDavTransportError> removed = m_client.send({"DELETE", claim});
                // A 404 is as good as a removal: the claim is gone either way. Taking it back uses
                // up this attempt, and the next one reads the zone again.
                if (removed && (removed->succeeded() || removed->status == 404)) {
                    m_abandonedClaims.remove(claim);
                    continue;
                }
            }
            // Another computer is between claiming a number and writing its commit, which takes
            // a moment; a claim still empty after the last attempt makes the batch wait for later.
            if (attempt + 1 < m_options.commitAttempts) {
                // The waits grow as 50, 100, 200, 400 and 800 ms and then stay at 800. They block
                // the calling thread; the last attempt does not wait, as nothing would follow it.
                QThread::msleep(50UL << std::min(attempt, 4));
                continue;
            }
            failRest(CloudError::make(CloudErrorCode::ZoneBusy,
                                      QStringLiteral("another computer is writing to \"%1\"").arg(zoneID.zoneName)));
            return {};
        }
        // This must pass before anything is written to the zone, because the claim and the commit
        // file both rely on the server refusing to create what already exists.
        if (Result<void, CloudError> checked = m_folders.checkConditionalWrites(); !checked)
            return Failure{checked.error()};
        // Assets go first, so that no commit ever names a file that is not there.
        if (!uploaded) {
            if (Result<void, CloudError> sent = upload(zone, uploads); !sent)
                return Failure{sent.error()};
            uploaded = true;
        }
        // The number is claimed by making its folder: of two computers making it at once, only
        // one succeeds (the other reads its commit and tries the next number).
        const QString claim = m_layout.commitFolder(zone.folder, zone.incarnation, commit.number);
        Result<WebDavAnswer, WebDavTransportError> claimed = m_client.send({"MKCOL", claim});
        if (!claimed)
            return Failure{claimed.error().cloudError()};
        if (claimed->status == 405 || claimed->status == 409 || claimed->status == 403)
            continue; // taken by another computer, or the zone went away: the next reading says which
        if (!claimed->succeeded())
            return Failure{claimed->cloudError(QStringLiteral("claiming commit %1 of \"%2\"").arg(commit.number).arg(zoneID.zoneName))};
        Result<WebDavAnswer, WebDavTransportError> created =
            m_client.send({"PUT", m_layout.commitFile(zone.folder, zone.incarnation, commit.number),
                           {{"If-None-Match", "*"}, {"Content-Type", "application/json"}}, commit.encoded()});
        if (!created || !created->succeeded()) {
            // An empty claim stops every reader until it grows old: it goes at once if it can,
            // else at this computer's next batch.
            Result<WebDavAnswer, WebDavTransportError> removed = m_client.send({"DELETE", claim});
            // The folder is remembered only if it may still be there, so that a later batch which
            // finds the zone busy with it knows the claim for its own and removes it without
            // waiting.
            if (!removed || !(removed->succeeded() || removed->status == 404))
                m_abandonedClaims.insert(claim);
            if (!created)
                return Failure{created.error().cloudError()};
            return Failure{created->cloudError(QStringLiteral("writing commit %1 of \"%2\"").arg(commit.number).arg(zoneID.zoneName))};
        }

        // The state in memory takes the commit only once the server has it. This has to come
        // before the loop below, which looks up the saved records in that state.
        zone.state.apply(commit);
        zone.commits.append(commit.number);
        const QString tag = commit.changeTag();
        for (Item *item : written) {
            if (!item->record)
                continue;
            const WebDavRecordState &state = zone.state.records()[item->id.recordName];
            CloudRecord saved(CloudRecordSystemFields{item->id, item->record->recordType(), tag, Date(state.created),
                                                      Date(state.modified)});
            // The values come from the caller's record and not from the item's fields, where
            // assets have been replaced by digest references.
            for (auto field = item->record->fields().constBegin(); field != item->record->fields().constEnd(); ++field)
                saved.setValue(field.key(), field.value());
            result.savedRecords.append(std::move(saved));
        }
        keepHistoryShort(zone);
        return {};
    }
    // Reached when every attempt ended without a commit, for example because other computers took
    // each number first. Nothing was written for these items, so the same batch can be sent again.
    failRest(CloudError::make(CloudErrorCode::ZoneBusy,
                              QStringLiteral("other computers kept writing to \"%1\"").arg(zoneID.zoneName)));
    return {};
}

// Runs after a successful commit and reports nothing, so trouble here does not turn a saved batch
// into a failed one. With an interval of 100, snapshots at 100 and 200 and the head at 300, it
// writes snapshot 300, then removes the commits up to 200 and snapshot 100. Snapshots 200 and 300
// and the commits from 201 on remain.
void WebDavRecordWriter::keepHistoryShort(WebDavLoadedZone &zone)
{
    const qint64 lastSnapshot = zone.snapshots.isEmpty() ? 0 : zone.snapshots.last();
    if (zone.state.head() - lastSnapshot < m_options.snapshotInterval)
        return;
    const qint64 number = zone.state.head();
    // Best effort throughout: a snapshot or a removal that fails is tried again after later commits.
    Result<WebDavAnswer, WebDavTransportError> written =
        m_client.send({"PUT", m_layout.snapshotsFolder(zone.folder, zone.incarnation) + WebDavLayout::numberedFile(number),
                       {{"If-None-Match", "*"}, {"Content-Type", "application/json"}}, zone.state.snapshot()});
    // A 412 means that a snapshot with this number is there already, which serves as well as one
    // written here.
    if (!written || (!written->succeeded() && written->status != 412))
        return;
    zone.snapshots.append(number);
    if (zone.snapshots.size() < 2)
        return;
    // The commits the snapshot before this one covers go, and the snapshots before it: a
    // computer reading now still finds either snapshot with every commit after it.
    const qint64 covered = zone.snapshots.at(zone.snapshots.size() - 2);
    QList<WebDavRequest> removals;
    for (qint64 commit : std::as_const(zone.commits)) {
        if (commit <= covered)
            removals.append({"DELETE", m_layout.commitFolder(zone.folder, zone.incarnation, commit)});
    }
    for (qint64 snapshot : std::as_const(zone.snapshots)) {
        if (snapshot < covered)
            removals.append({"DELETE", m_layout.snapshotsFolder(zone.folder, zone.incarnation) + WebDavLayout::numberedFile(snapshot)});
    }
    std::ignore = sendInRounds(m_client, removals);
    zone.commits.removeIf([covered](qint64 commit) { return commit <= covered; });
    zone.snapshots.removeIf([covered](qint64 snapshot) { return snapshot < covered; });
}

} // namespace talvor

/*
 * Merges notes, folders and trash records from the cloud into the stored envelope and tracks what
 * the cloud is known to hold. That knowledge is the baselines: for each key, the fingerprint or
 * digest last seen in or confirmed by the cloud. Comparing local, remote and baseline tells which
 * side changed, and a record that differs from its baseline counts as unconfirmed. Changes are
 * made on a loaded envelope and reach the disk through commitChange, so an error before that
 * leaves the stored file as it was.
 */
#include "notes/store/LocalNotesCloudSide.h"

#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "core/Sha256.h"
#include "core/TextFolding.h"
#include "notes/records/NoteHtml.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Keeps `own`, this computer's version of a trash record, unless a copy of it is kept already.
void keepLocalTrashCopy(NotesEnvelope &envelope, const NoteTrashRecord &own)
{
    if (!envelope.localTrashCopies)
        envelope.localTrashCopies.emplace();
    // Matched by id alone: once a copy is kept, a later version of the same record does not
    // replace it.
    const bool kept = std::any_of(envelope.localTrashCopies->cbegin(), envelope.localTrashCopies->cend(),
                                  [&own](const NoteTrashRecord &copy) { return copy.id == own.id; });
    if (!kept)
        envelope.localTrashCopies->append(own);
}

using Error = LocalNotesStoreError;

// The pointer leads into `documents` and is good only while that list lives unchanged; null when
// no record has the key.
const NotesSyncRecord *findDocument(const QList<NotesSyncRecord> &documents, const QString &key)
{
    const auto found = std::find_if(documents.begin(), documents.end(),
                                    [&key](const NotesSyncRecord &document) { return document.documentKey() == key; });
    return found == documents.end() ? nullptr : &*found;
}

} // namespace

// Folders come before other records, then keys in code point order, so a batch is applied in the
// same order however it arrived.
bool LocalNotesCloudSide::cloudDocumentOrder(const NotesSyncRecord &a, const NotesSyncRecord &b)
{
    if (a.entity != b.entity)
        return a.entity == NotesSyncRecord::Entity::Folder;
    return codePointLess(a.documentKey(), b.documentKey());
}

NotesSyncRecord LocalNotesCloudSide::conflictCopy(const NotesSyncRecord &source)
{
    NotesSyncRecord copy = source;
    // The id follows from the source's fingerprint, so the same source gives the same copy id and
    // applyCloudDocuments can tell that the copy exists already.
    copy.id = u"conflict-"_s + source.fingerprint();
    copy.name = source.name + u" \u00B7 conflict"_s;
    // Uses the new name, so it must come after the rename: a note "Plan" gets "Plan · conflict"
    // both as its name and at the top of its body.
    copy.bodyHTML = htmlFromPlainText(copy.name) + source.bodyHTML;
    copy.deleted = false;
    return copy;
}

// Raises the revision once per write, which is why callers return early when nothing changed.
// `updatingBackup` is true only for batches that bring a deletion or an expired trash record.
Result<void, Error> LocalNotesCloudSide::commitChange(NotesEnvelope &envelope, bool updatingBackup)
{
    envelope.storeRevision += 1;
    return m_file.commit(envelope, updatingBackup);
}

// The first account given is stored and stays: the same one again writes nothing, a different one
// fails with AccountChanged and leaves the envelope alone.
Result<void, Error> LocalNotesCloudSide::bindCloudAccount(const QString &account)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    if (!envelope->cloudAccount) {
        envelope->cloudAccount = account;
        return commitChange(*envelope, false);
    }
    if (*envelope->cloudAccount == account)
        return {};
    return Failure {Error::of(Error::Kind::AccountChanged)};
}

// Hands out only the keys that have a baseline, not the fingerprints; maps or sets the envelope
// lacks count as empty.
Result<NotesCloudSyncState, Error> LocalNotesCloudSide::cloudSyncState()
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    NotesCloudSyncState state;
    for (const QString &key : envelope->syncBaselines.value_or(QMap<QString, QString>()).keys())
        state.documentBaselineKeys.insert(key);
    for (const QString &key : envelope->trashBaselines.value_or(QMap<QString, QString>()).keys())
        state.trashBaselineKeys.insert(key);
    state.knownZones = envelope->knownCloudZones.value_or(QSet<QString>());
    return state;
}

Result<void, Error> LocalNotesCloudSide::rememberCloudZone(const QString &zone)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    if (envelope->knownCloudZones && envelope->knownCloudZones->contains(zone))
        return {};
    if (!envelope->knownCloudZones)
        envelope->knownCloudZones.emplace();
    envelope->knownCloudZones->insert(zone);
    return commitChange(*envelope, false);
}

// Compares each remote record with the local one and the baseline, and returns how many conflict
// copies were added. All records are validated and checked for duplicate keys first, so one bad
// record rejects the whole batch before anything is loaded or changed.
Result<int, Error> LocalNotesCloudSide::applyCloudDocuments(QList<NotesSyncRecord> documents)
{
    QSet<QString> keys;
    for (const NotesSyncRecord &document : documents) {
        if (auto valid = document.validated(); !valid)
            return Failure {valid.error()};
    }
    for (const NotesSyncRecord &document : documents) {
        const QString key = document.documentKey();
        if (keys.contains(key))
            return Failure {Error::invalidData(u"duplicate cloud document"_s)};
        keys.insert(key);
    }
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    std::sort(documents.begin(), documents.end(), cloudDocumentOrder);

    bool changed = false;
    int conflicts = 0;
    for (const NotesSyncRecord &remote : documents) {
        const QString key = remote.documentKey();
        const QString remoteFingerprint = remote.fingerprint();
        // Read anew for each record, so that it includes what earlier rounds applied. `local`
        // points into this list, which stays unchanged while the envelope is modified below.
        const QList<NotesSyncRecord> current = envelope->syncRecords();
        const NotesSyncRecord *local = findDocument(current, key);
        const std::optional<QString> localFingerprint = local ? std::optional(local->fingerprint()) : std::nullopt;
        const std::optional<QString> baseline = envelope->syncBaselines && envelope->syncBaselines->contains(key)
            ? std::optional(envelope->syncBaselines->value(key))
            : std::nullopt;

        // Both sides agree already; at most the baseline has to catch up.
        if (local && localFingerprint == remoteFingerprint) {
            if (baseline != remoteFingerprint)
                changed = true;
        } else if (baseline == remoteFingerprint) {
            // The cloud still has the version last seen, so any difference was made here: the
            // local state stays, and so does the baseline.
            continue;
        } else if (!local || (baseline && localFingerprint == baseline)) {
            // Nothing here, or nothing changed here since the baseline, so the remote version can
            // replace it without loss. With baseline A, local A and remote B, B is taken.
            envelope->apply(remote);
            changed = true;
        } else {
            // Both sides differ from the baseline, or there is none to judge by: baseline A, local
            // B, remote C. Folders simply take the remote version; notes go through the conflict
            // copy below.
            changed = true;
            if (local->entity == NotesSyncRecord::Entity::Folder) {
                envelope->apply(remote);
            } else {
                // The copy saves the side that would lose its text. A live local note is copied
                // and then replaced by the remote one; a local deletion stands, and the remote
                // note lives on as the copy. When both are deleted no copy is made.
                const NotesSyncRecord source = local->deleted ? remote : *local;
                if (!source.deleted) {
                    const NotesSyncRecord copy = conflictCopy(source);
                    // A copy already present is neither written over nor counted again.
                    if (!findDocument(current, copy.documentKey())) {
                        envelope->apply(copy);
                        ++conflicts;
                    }
                }
                if (!local->deleted)
                    envelope->apply(remote);
            }
        }
        if (!envelope->syncBaselines)
            envelope->syncBaselines.emplace();
        // Set to the remote version even where a local deletion stood. The local record then
        // differs from its baseline, so hasUnconfirmedChanges reports it, and the same remote
        // version is passed over next time.
        envelope->syncBaselines->insert(key, remoteFingerprint);
    }
    if (!changed)
        return conflicts;
    // Looks at the whole batch, including deletions that changed nothing here.
    const bool anyDeletion = std::any_of(documents.begin(), documents.end(),
                                         [](const NotesSyncRecord &document) { return document.deleted; });
    if (auto committed = commitChange(*envelope, anyDeletion); !committed)
        return Failure {committed.error()};
    return conflicts;
}

// The baseline comes from the document passed in, not from the stored one. If the note was edited
// in the meantime, its fingerprint differs and it still counts as unconfirmed.
Result<void, Error> LocalNotesCloudSide::recordDocumentBaseline(const NotesSyncRecord &document)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const QString key = document.documentKey();
    const QString fingerprint = document.fingerprint();
    if (envelope->syncBaselines && envelope->syncBaselines->value(key) == fingerprint &&
        envelope->syncBaselines->contains(key))
        return {};
    if (!envelope->syncBaselines)
        envelope->syncBaselines.emplace();
    envelope->syncBaselines->insert(key, fingerprint);
    return commitChange(*envelope, false);
}

// Joins the cloud's trash records with the stored ones by id; stored records the cloud did not
// send stay. A failed identity check or merge returns before the commit, so no part of the batch
// is saved.
Result<void, Error> LocalNotesCloudSide::mergeCloudTrash(const QList<NoteTrashRecord> &records)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    QMap<QString, NoteTrashRecord> merged;
    // Remembered because keepLocalTrashCopy may add to this list even when the merged trash itself
    // comes out unchanged.
    const std::optional<QList<NoteTrashRecord>> copiesBefore = envelope->localTrashCopies;
    const QList<NoteTrashRecord> stored = envelope->trash.value_or(QList<NoteTrashRecord>());
    for (const NoteTrashRecord &record : stored)
        merged.insert(record.id, record);
    for (const NoteTrashRecord &record : records) {
        if (auto checked = record.checkedIdentity(); !checked)
            return Failure {checked.error()};
        const auto kept = merged.find(record.id);
        if (kept == merged.end()) {
            merged.insert(record.id, record);
            continue;
        }
        // `kept` holds the old record until the end of the round, since the check below compares
        // it with the union before it is overwritten.
        auto union_ = kept->merged(record);
        if (!union_)
            return Failure {union_.error()};
        // Cloud data never takes the only copy of a trashed note from this computer: when the
        // shared record loses the note or dates the deletion earlier, this computer keeps its
        // own copy beside it.
        if (kept->document && !kept->expired && (!union_->document || union_->deletedAt < kept->deletedAt))
            keepLocalTrashCopy(*envelope, *kept);
        *kept = std::move(union_).value();
    }

    // Both lists in ascending id order.
    const QList<NoteTrashRecord> mergedList = merged.values();
    // Sorted like the map's values, so that a mere difference in stored order does not cause a
    // write.
    QList<NoteTrashRecord> storedSorted = stored;
    std::stable_sort(storedSorted.begin(), storedSorted.end(),
                     [](const NoteTrashRecord &a, const NoteTrashRecord &b) { return a.id < b.id; });
    if (mergedList == storedSorted && envelope->localTrashCopies == copiesBefore)
        return {};
    envelope->trash = mergedList;
    const bool anyExpired =
        std::any_of(records.begin(), records.end(), [](const NoteTrashRecord &record) { return record.expired; });
    return commitChange(*envelope, anyExpired);
}

// The counterpart of recordDocumentBaseline for trash, with the record's digest in place of a
// fingerprint.
Result<void, Error> LocalNotesCloudSide::recordTrashBaseline(const NoteTrashRecord &record)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const QString key = record.trashKey();
    const QString digest = record.digest();
    if (envelope->trashBaselines && envelope->trashBaselines->contains(key) &&
        envelope->trashBaselines->value(key) == digest)
        return {};
    if (!envelope->trashBaselines)
        envelope->trashBaselines.emplace();
    envelope->trashBaselines->insert(key, digest);
    return commitChange(*envelope, false);
}

// Adds the keys to the quarantined set or takes them out. With {a, b} stored and {b, c} given, the
// result is {a, b, c} or {a}. While a key is in the set, isNoteConfirmedInCloud returns false for
// the note that depends on it.
Result<void, Error> LocalNotesCloudSide::setCloudQuarantine(const QSet<QString> &keys, bool quarantined)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const QSet<QString> before = envelope->cloudQuarantinedKeys.value_or(QSet<QString>());
    const QSet<QString> after = quarantined ? before + keys : before - keys;
    if (after == before)
        return {};
    envelope->cloudQuarantinedKeys = after;
    return commitChange(*envelope, false);
}

// Puts the raw payload into the quarantine folder beside the store, without touching the envelope.
// The file is named by the hash of its contents, so the same payload arriving twice takes one
// file.
Result<void, Error> LocalNotesCloudSide::quarantineCloudPayload(const QByteArray &payload)
{
    const auto locations = m_file.fileLocations();
    if (!locations)
        return Failure {locations.error()};
    const QString folder = QDir(locations->directory).filePath(quarantineFolderName.toString());
    if (auto made = makePrivateFolder(folder); !made)
        return Failure {Error::saveFailed(made.error().description)};
    const QString path = QDir(folder).filePath(sha256Hex(payload) + u".json"_s);
    struct stat info {};
    // lstat does not follow links, so a link of this name counts as present even when its target
    // is gone.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (auto written = writeFileDurably(path, payload); !written)
            return Failure {Error::saveFailed(written.error().description)};
    }
    // Runs also when the payload was there already, so the limits on count, size and age are
    // applied on each successful call.
    Quarantine::pruneFolder(folder, quarantineKeptFiles, quarantineKeptBytes, m_file.now(), quarantineMaximumAge);
    return {};
}

// True as soon as one document or trash record has no baseline or differs from it. Baselines whose
// record is gone are not looked at.
Result<bool, Error> LocalNotesCloudSide::hasUnconfirmedChanges()
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const QMap<QString, QString> baselines = envelope->syncBaselines.value_or(QMap<QString, QString>());
    for (const NotesSyncRecord &document : envelope->syncRecords()) {
        const auto baseline = baselines.constFind(document.documentKey());
        if (baseline == baselines.constEnd() || *baseline != document.fingerprint())
            return true;
    }
    const QMap<QString, QString> trashBaselines = envelope->trashBaselines.value_or(QMap<QString, QString>());
    for (const NoteTrashRecord &record : envelope->trash.value_or(QList<NoteTrashRecord>())) {
        const auto baseline = trashBaselines.constFind(record.trashKey());
        if (baseline == trashBaselines.constEnd() || *baseline != record.digest())
            return true;
    }
    return false;
}

// Tells whether the cloud holds the note exactly as it is here. A live note needs a matching
// baseline and a key neither held back nor quarantined; a deleted one also needs its trash records
// confirmed. An unknown id gives false, not an error.
Result<bool, Error> LocalNotesCloudSide::isNoteConfirmedInCloud(const QString &id, const QSet<QString> &heldBackKeys)
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const QList<NotesSyncRecord> current = envelope->syncRecords();
    const auto found = std::find_if(current.begin(), current.end(), [&id](const NotesSyncRecord &document) {
        return document.id == id && document.entity == NotesSyncRecord::Entity::Note;
    });
    if (found == current.end())
        return false;
    const NotesSyncRecord &note = *found;
    const QString key = note.documentKey();
    const QSet<QString> quarantined = envelope->cloudQuarantinedKeys.value_or(QSet<QString>());
    const QMap<QString, QString> baselines = envelope->syncBaselines.value_or(QMap<QString, QString>());
    if (heldBackKeys.contains(key) || quarantined.contains(key) || !baselines.contains(key) ||
        baselines.value(key) != note.fingerprint())
        return false;
    if (!note.deleted)
        return true;

    const QMap<QString, QString> trashBaselines = envelope->trashBaselines.value_or(QMap<QString, QString>());
    // Stays false when no trash record belongs to the deleted note, and the note then counts as
    // unconfirmed.
    bool any = false;
    for (const NoteTrashRecord &record : envelope->trash.value_or(QList<NoteTrashRecord>())) {
        if (record.originalID != id)
            continue;
        any = true;
        if (auto checked = record.checkedIdentity(); !checked)
            return Failure {checked.error()};
        const QString trashKey = record.trashKey();
        // The deletion may not be dated after the note's own update: a record deleted at 10:05
        // fails for a note updated at 10:00, while equal times pass.
        if (heldBackKeys.contains(trashKey) || quarantined.contains(trashKey) || record.deletedAt > note.updatedAt ||
            !trashBaselines.contains(trashKey) || trashBaselines.value(trashKey) != record.digest())
            return false;
        // A record that carries no document has nothing to compare with the note, so its confirmed
        // baseline is enough.
        if (!record.document)
            continue;
        // The trashed document must agree with the note in creation time, kind and folder; other
        // differences, such as in the text, are not checked here.
        if (record.document->createdAt != note.createdAt || record.document->kind != note.kind ||
            record.document->folderID != note.folderID)
            return false;
    }
    return any;
}

} // namespace talvor

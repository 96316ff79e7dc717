/*
 * Keeps the undo journal in memory in step with its file. Construction loads the file or migrates
 * the old defaults entry, then prunes. A later change copies the list, marks or receipts it alters
 * and hands the result to persist(), which saves the whole envelope and only then replaces the
 * members and emits their signals. m_allowsWrites gates this path: loading or migrating decides
 * it, a save that fails with a blocking issue clears it, and nothing after construction sets it
 * again.
 */
#include "reminders/model/RecentlyDeletedStore.h"

#include "core/UuidText.h"
#include "core/json/JsonArrayDocument.h"
#include "core/json/JsonObjectReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

using DecodeFailure = RecoverableJSONFile::DecodeFailure;
using SaveFailure = RecoverableJSONFile::SaveFailure;

// The file's envelope.
struct RecentlyDeletedData {
    // The version read from a file is checked and then dropped: persist() writes fileVersion, so a
    // version 2 journal becomes version 4 with its next successful save.
    qint64 version = RecentlyDeletedStore::fileVersion;
    RecentlyDeletedStore::Items items;
    RecentlyDeletedStore::RestoreIDs restoreInProgressIDs;
    RecentlyDeletedStore::Receipts recreationReceipts;
};

Result<QUuid, JsonDecodeError> decodeUuid(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected a UUID string."_s}};
    if (const std::optional<QUuid> uuid = parseUuidText(value.toString()))
        return *uuid;
    return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, path,
                                   u"Attempted to decode UUID from invalid UUID string."_s}};
}

// An explicit null counts as a missing key, so the list stays empty instead of being read as a
// value of the wrong type.
bool holds(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Versions 1 to 4 (absent is 1); each list may be missing. Another version and receipts that
// share an id are of a format this program must not touch; an invalid receipt is damage.
Result<RecentlyDeletedData, DecodeFailure> decodeJournal(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure{DecodeFailure::damaged(parseError.errorString())};
    const QJsonObject object = document.object();
    // object() of an array document is an empty object, which would pass as an empty version 1
    // journal. The reader therefore gets the array itself when the root is not an object.
    JsonObjectReader reader(document.isObject() ? QJsonValue(object) : QJsonValue(document.array()));
    const auto damaged = [&reader]() -> Failure<DecodeFailure> {
        return Failure{DecodeFailure::damaged(reader.result(0).error().description())};
    };

    RecentlyDeletedData data;
    data.version = reader.optionalInteger("version"_L1).value_or(1);
    if (!reader.result(0))
        return damaged();
    // The version is settled before a list is read: a newer format may have changed the lists, and
    // must be reported as incompatible, not as damaged.
    if (data.version < 1 || data.version > RecentlyDeletedStore::fileVersion)
        return Failure{DecodeFailure(RecoverableJSONFile::IncompatibleFormat{
            u"unsupported recently-deleted format version "_s + QString::number(data.version)})};

    if (holds(object, "items"_L1))
        data.items = reader.values<DeletedItem>("items"_L1, [](const QJsonValue &value, const QString &path) {
            return DeletedItem::fromJson(value, path);
        });
    if (holds(object, "restoreInProgressIDs"_L1)) {
        const QList<QUuid> ids = reader.values<QUuid>("restoreInProgressIDs"_L1, decodeUuid);
        data.restoreInProgressIDs = RecentlyDeletedStore::RestoreIDs(ids.cbegin(), ids.cend());
    }
    if (holds(object, "recreationReceipts"_L1))
        data.recreationReceipts = reader.values<PlanningRecreationReceipt>(
            "recreationReceipts"_L1,
            [](const QJsonValue &value, const QString &path) { return PlanningRecreationReceipt::fromJson(value, path); });
    // The reads above hand back plain lists, and a failure shows only in the reader's result.
    // Nothing they returned may be used before this check.
    if (!reader.result(0))
        return damaged();

    // Duplicates are looked for in the whole list before a receipt is validated. A journal with
    // both a shared id and an invalid receipt is thus reported as incompatible, whichever comes
    // first in the file.
    QSet<QUuid> receiptIDs;
    for (const PlanningRecreationReceipt &receipt : std::as_const(data.recreationReceipts)) {
        if (receiptIDs.contains(receipt.id))
            return Failure{DecodeFailure(RecoverableJSONFile::IncompatibleFormat{u"Duplicate recreation receipt"_s})};
        receiptIDs.insert(receipt.id);
    }
    for (const PlanningRecreationReceipt &receipt : std::as_const(data.recreationReceipts)) {
        if (auto valid = receipt.validate(); !valid)
            return Failure{DecodeFailure::damaged(valid.error().description())};
    }
    return data;
}

Result<QByteArray, QString> encodeJournal(const RecentlyDeletedData &data)
{
    QJsonArray items;
    for (const DeletedItem &item : data.items)
        items.append(item.toJson());
    QStringList idTexts;
    for (const QUuid &id : data.restoreInProgressIDs)
        idTexts.append(uuidText(id));
    // A QSet has no stable iteration order; sorting the texts makes equal sets of marks encode to
    // equal bytes.
    idTexts.sort();
    QJsonArray receipts;
    for (const PlanningRecreationReceipt &receipt : data.recreationReceipts)
        receipts.append(receipt.toJson());
    const QJsonObject object{
        {"version"_L1, data.version},
        {"items"_L1, items},
        {"restoreInProgressIDs"_L1, QJsonArray::fromStringList(idTexts)},
        {"recreationReceipts"_L1, receipts},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const RecoverableJSONFile::Codec<RecentlyDeletedData> codec{decodeJournal, encodeJournal};

// The legacy journal: a JSON array of undo copies and nothing else.
std::optional<RecentlyDeletedStore::Items> decodeLegacy(const QByteArray &bytes)
{
    return decodeArrayDocument<DeletedItem>(bytes, DeletedItem::fromJson);
}

// A copy without an original external identifier or without a calendar matches no receipt.
bool matches(const DeletedItem &item, const PlanningRecreationReceipt &receipt)
{
    return item.kind == receipt.kind && item.originalExternalID && *item.originalExternalID == receipt.oldExternalID
        && item.calendarID && *item.calendarID == receipt.calendarID;
}

} // namespace

RecentlyDeletedStore::RecentlyDeletedStore(UserDefaults &defaults, Options options, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_options(std::move(options))
{
    // Pruning needs the loaded items, marks and write permission, so it comes second; after a
    // blocked load it returns at once. Signals emitted in here have no receivers yet, so an owner
    // reads the starting state from the accessors.
    loadOrMigrate();
    pruneExpired(m_options.clock->now());
}

Result<QString, SaveFailure> RecentlyDeletedStore::location() const
{
    if (m_options.file)
        return *m_options.file;
    return RecoverableJSONFile::fileURL(fileName);
}

void RecentlyDeletedStore::loadOrMigrate()
{
    const auto path = location();
    if (!path) {
        setStorageIssue(LocalStoreIssue{u"Cannot open the Undo journal: "_s + path.error().description(), std::nullopt, true});
        m_allowsWrites = false;
        return;
    }
    // A backup alone is enough to go through load(): migrating then would put the legacy copies in
    // place of a newer journal.
    if (!QFileInfo::exists(path.value()) && !QFileInfo::exists(RecoverableJSONFile::backupPath(path.value()))) {
        migrate(path.value());
        return;
    }
    auto loaded = RecoverableJSONFile::load(path.value(), codec, m_options.write);
    // Without a readable value the store starts with empty lists. Whether it may write over what
    // is on disk is decided by the load result, not by the lists being empty.
    RecentlyDeletedData data = loaded.value.value_or(RecentlyDeletedData());
    setItems(data.items);
    setRestoreInProgressIDs(data.restoreInProgressIDs);
    setRecreationReceipts(data.recreationReceipts);
    setStorageIssue(loaded.issue);
    m_allowsWrites = loaded.allowsWrites;
}

void RecentlyDeletedStore::migrate(const QString &path)
{
    const std::optional<DefaultsValue> stored = m_defaults.object(legacyDefaultsKey);
    const std::optional<QByteArray> legacy = stored ? stored->data() : std::nullopt;
    // With nothing to migrate the store starts empty and writable. No file is created here; the
    // first successful persist() does that.
    if (!legacy) {
        m_allowsWrites = true;
        return;
    }
    const QString recoveryFile = path + u".legacy-backup"_s;
    const std::optional<Items> items = decodeLegacy(*legacy);
    // The original bytes must be in the recovery file before the new journal is written, because
    // success removes the defaults entry. Undecodable bytes skip this branch and are copied
    // further down; a copy that failed here is tried once more there, but writing stays blocked
    // even if it then succeeds.
    if (items && m_options.write(*legacy, recoveryFile)) {
        // persist() refuses while this is false, so it is opened for this one save and closed
        // again below if the save fails.
        m_allowsWrites = true;
        if (persist(*items, {}, false, std::nullopt)) {
            // A failed removal leaves a stale entry that no later start reads: the file exists now.
            (void)m_defaults.remove(legacyDefaultsKey);
            return;
        }
        // Writing on without the legacy copies would create a file that ends the migration for
        // good; the entry stays and the next start tries again.
        m_allowsWrites = false;
        // persist() may have reported an issue that does not block. Writing has just been blocked
        // for the life of the store, so the issue is published again to say the same.
        if (m_storageIssue && !m_storageIssue->blocksWrites) {
            LocalStoreIssue blocking = *m_storageIssue;
            blocking.blocksWrites = true;
            setStorageIssue(blocking);
        }
        return;
    }
    if (m_options.write(*legacy, recoveryFile))
        setStorageIssue(LocalStoreIssue{
            u"The legacy Undo journal could not be migrated. Its original bytes were copied to a recovery file and writing is blocked."_s,
            recoveryFile, true});
    else
        setStorageIssue(LocalStoreIssue{
            u"The legacy Undo journal could not be migrated. Its UserDefaults entry was left untouched and writing is blocked."_s,
            std::nullopt, true});
    m_allowsWrites = false;
}

// Callers pass the members themselves for the parts that stay as they are. The setters compare
// before they assign, so those parts cause no signal.
bool RecentlyDeletedStore::persist(const Items &items, const RestoreIDs &restoreInProgressIDs, bool refreshBackup,
                                   const std::optional<Receipts> &receipts)
{
    if (!m_allowsWrites)
        return false;
    const auto path = location();
    // A missing location takes the same route as a failed save, so both end up in the storage
    // issue.
    Result<void, SaveFailure> saved = path ? Result<void, SaveFailure>() : Failure{path.error()};
    if (saved) {
        const RecentlyDeletedData data{fileVersion, items, restoreInProgressIDs, receipts.value_or(m_recreationReceipts)};
        saved = RecoverableJSONFile::save(data, path.value(), codec, refreshBackup, {}, m_options.write);
    }
    // The members are untouched on this path, so readers still see the last adopted state. After
    // an issue that does not block, the next change may try to save again.
    if (!saved) {
        setStorageIssue(saved.error().issue);
        if (saved.error().issue.blocksWrites)
            m_allowsWrites = false;
        return false;
    }
    // The file already holds all the new parts, but the members change one after another: a slot
    // called directly by itemsChanged still reads the old marks and receipts.
    setItems(items);
    setRestoreInProgressIDs(restoreInProgressIDs);
    if (receipts)
        setRecreationReceipts(*receipts);
    return true;
}

qsizetype RecentlyDeletedStore::firstIndexOf(const QUuid &id) const
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(), [&id](const DeletedItem &item) { return item.id == id; });
    return found == m_items.cend() ? -1 : found - m_items.cbegin();
}

RecentlyDeletedStore::Items RecentlyDeletedStore::itemsWithout(const QUuid &id) const
{
    Items kept = m_items;
    kept.removeIf([&id](const DeletedItem &item) { return item.id == id; });
    return kept;
}

// The id is not compared with those already stored, so two copies may share one; this is why
// removal works on all copies with an id, while the receipt check looks at the first.
bool RecentlyDeletedStore::record(const DeletedItem &item)
{
    if (!m_allowsWrites)
        return false;
    Items items = m_items;
    items.append(item);
    return persist(items, m_restoreInProgressIDs, false, std::nullopt);
}

bool RecentlyDeletedStore::remove(const QUuid &id)
{
    if (!m_allowsWrites)
        return false;
    if (firstIndexOf(id) < 0)
        return true;
    RestoreIDs ids = m_restoreInProgressIDs;
    ids.remove(id);
    // Copy and mark leave in one save, and the backup is refreshed with it, so that a recovery
    // from the backup does not bring the removed copy back.
    return persist(itemsWithout(id), ids, true, std::nullopt);
}

bool RecentlyDeletedStore::beginRestore(const QUuid &id)
{
    // The last test lets only one restore of an id run at a time: a second call fails until
    // endRestore(), completeRestore() or remove() has lifted the mark.
    if (!m_allowsWrites || firstIndexOf(id) < 0 || m_restoreInProgressIDs.contains(id))
        return false;
    RestoreIDs ids = m_restoreInProgressIDs;
    ids.insert(id);
    return persist(m_items, ids, false, std::nullopt);
}

bool RecentlyDeletedStore::completeRestore(const QUuid &id, const std::optional<PlanningRecreationReceipt> &receipt)
{
    if (!m_allowsWrites)
        return false;
    // Left empty without a receipt, which tells persist() to keep the stored receipts. An empty
    // list instead would erase them.
    std::optional<Receipts> receipts;
    if (receipt) {
        const qsizetype index = firstIndexOf(id);
        // The receipt is compared with the copy while the copy is still in the list, and the index
        // is tested before at() uses it.
        if (!receipt->validate() || index < 0 || !matches(m_items.at(index), *receipt))
            return false;
        receipts = m_recreationReceipts;
        receipts->append(*receipt);
    }
    RestoreIDs ids = m_restoreInProgressIDs;
    ids.remove(id);
    // Removing the copy and adding the receipt is a single save, so no journal is written that has
    // lost the copy but lacks its receipt. Without a receipt an unknown id is no error: the
    // journal is saved with its items as they were.
    return persist(itemsWithout(id), ids, true, receipts);
}

bool RecentlyDeletedStore::endRestore(const QUuid &id)
{
    if (!m_allowsWrites)
        return false;
    RestoreIDs ids = m_restoreInProgressIDs;
    ids.remove(id);
    // The copy stays and can be marked again by beginRestore(). An id without a mark still causes
    // a save, but no signal for the marks.
    return persist(m_items, ids, false, std::nullopt);
}

bool RecentlyDeletedStore::removeReceipt(const PlanningRecreationReceipt &receipt)
{
    if (!m_recreationReceipts.contains(receipt))
        return false;
    Receipts receipts = m_recreationReceipts;
    receipts.removeIf([&receipt](const PlanningRecreationReceipt &held) { return held.id == receipt.id; });
    // A blocked store is refused inside persist(). The backup is refreshed so that it does not
    // keep the receipt that was handed over.
    return persist(m_items, m_restoreInProgressIDs, true, receipts);
}

bool RecentlyDeletedStore::pruneExpired(Date now)
{
    if (!m_allowsWrites)
        return false;
    const auto held = [this](const DeletedItem &item) { return m_restoreInProgressIDs.contains(item.id); };
    const auto expired = [&](const DeletedItem &item) {
        // The limit itself counts as expired: a copy deleted on day 0 stays while now is before
        // day 30 and may go at exactly day 30.
        return !held(item) && !(item.deletedAt.addingSeconds(retentionSeconds) > now);
    };
    // A clock that jumped ahead looks like a month without deletions; either way nothing goes
    // when every copy would go at once, or when every copy before the last one recorded is a
    // month older than it (the last one may carry the jumped time). A real month of quiet
    // lets the old copies go at a later prune.
    const auto free = [&](qsizetype count) {
        // Marked copies are left out here as they are in the counts compared with this one, so a
        // marked copy cannot hide that all the others would go.
        return std::count_if(m_items.cbegin(), m_items.cbegin() + count, [&](const DeletedItem &item) { return !held(item); });
    };
    const auto expiring = std::count_if(m_items.cbegin(), m_items.cend(), expired);
    // Copies from days 0 and 10 have both expired on day 45: 2 equals 2, so both stay. An empty
    // list also returns here, with no copies expiring, which the call of last() below relies on.
    if (expiring == 0 || expiring == free(m_items.size()))
        return true;
    const qsizetype earlier = m_items.size() - 1;
    const Date last = m_items.last().deletedAt;
    // Measures age against the last recorded copy instead of the clock. With copies from days 0, 5
    // and 50 and now at day 51, two of three have expired, but both are a month older than day 50,
    // so none goes. With days 0, 25 and 40 and now at day 41, only one of the two earlier ones is,
    // and the copy from day 0 is dropped.
    const auto monthBeforeLast = std::count_if(m_items.cbegin(), m_items.cbegin() + earlier, [&](const DeletedItem &item) {
        return !held(item) && !(item.deletedAt.addingSeconds(retentionSeconds) > last);
    });
    if (monthBeforeLast > 0 && monthBeforeLast == free(earlier))
        return true;
    // Filtering in sequence keeps the order of recording, on which items() and the test of the
    // last copy depend.
    Items kept;
    for (const DeletedItem &item : std::as_const(m_items)) {
        if (!expired(item))
            kept.append(item);
    }
    return persist(kept, m_restoreInProgressIDs, true, std::nullopt);
}

// This setter and the three below assign before they emit, so a slot reads the new value, and stay
// silent when nothing changed.
void RecentlyDeletedStore::setItems(const Items &items)
{
    if (items == m_items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

void RecentlyDeletedStore::setRestoreInProgressIDs(const RestoreIDs &ids)
{
    if (ids == m_restoreInProgressIDs)
        return;
    m_restoreInProgressIDs = ids;
    Q_EMIT restoreInProgressIDsChanged();
}

void RecentlyDeletedStore::setRecreationReceipts(const Receipts &receipts)
{
    if (receipts == m_recreationReceipts)
        return;
    m_recreationReceipts = receipts;
    Q_EMIT recreationReceiptsChanged();
}

void RecentlyDeletedStore::setStorageIssue(const std::optional<LocalStoreIssue> &issue)
{
    if (issue == m_storageIssue)
        return;
    m_storageIssue = issue;
    Q_EMIT storageIssueChanged();
}

} // namespace talvor

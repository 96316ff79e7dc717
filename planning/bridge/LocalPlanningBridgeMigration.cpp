/*
 * Carries the local planning data into the planning store in steps that a stopped run can repeat.
 * The store's marker is asked first; then the backup file is loaded or written, the sources are
 * registered, the import is applied, and last the links left out are copied to quarantine. From
 * the backup on, the snapshot and the operation id are the backup's, not the caller's. Both file
 * steps run on m_files. A failure before the last step ends the run, while a failed quarantine
 * copy is only told in the issues.
 */
#include "planning/bridge/LocalPlanningBridge.h"

#include "core/Quarantine.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"

#include "links/store/LinksDocument.h"
#include "planning/preview/PlanningIdentifier.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The snapshot a migration imports and the operation id it imports it under, written before
// anything else so that every run after an interrupted one imports exactly the same.
struct MigrationBackup {
    qint64 version = 1;
    // UUID text, checked in preparedBackup. Schedule and list order are both imported under it.
    QString operationID;
    LocalPlanningSnapshot snapshot;
};

// Text that is not strict JSON and JSON of the wrong shape both count as damaged. The version is
// only read here; preparedBackup judges it.
Result<MigrationBackup, RecoverableJSONFile::DecodeFailure> decodeBackup(const QByteArray &bytes)
{
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(bytes);
    if (!json)
        return Failure {RecoverableJSONFile::DecodeFailure::damaged(json.error().detail)};
    JsonObjectReader reader(*json);
    MigrationBackup backup;
    backup.version = reader.integer("version"_L1);
    backup.operationID = reader.string("operationID"_L1);
    backup.snapshot = reader.value<LocalPlanningSnapshot>("snapshot"_L1, LocalPlanningSnapshot::fromJson);
    // The reader is asked for its error once, after the last read, so nothing in `backup` may be
    // used before this check.
    if (reader.error())
        return Failure {RecoverableJSONFile::DecodeFailure::damaged(reader.error()->detail)};
    return backup;
}

const RecoverableJSONFile::Codec<MigrationBackup> &backupCodec()
{
    static const RecoverableJSONFile::Codec<MigrationBackup> codec {
        decodeBackup, [](const MigrationBackup &backup) -> Result<QByteArray, QString> {
            // These keys must stay the ones decodeBackup reads, or a backup written by one run
            // cannot be resumed by the next.
            const QJsonObject json {{u"version"_s, backup.version},
                                    {u"operationID"_s, backup.operationID},
                                    {u"snapshot"_s, backup.snapshot.toJson()}};
            return QJsonDocument(json).toJson(QJsonDocument::Compact);
        }};
    return codec;
}

Failure<PlanningBridgeError> unsupported()
{
    return Failure {PlanningBridgeError {PlanningStoreError {PlanningError::UnsupportedRecord}}};
}

// The backup of an earlier run, else a new one for `snapshot`, written before it is used.
Result<MigrationBackup, PlanningBridgeError> preparedBackup(const QString &path, const LocalPlanningSnapshot &snapshot)
{
    RecoverableJSONFile::LoadResult<MigrationBackup> loaded = RecoverableJSONFile::load(path, backupCodec());
    // Without leave to write, the file stays as it is and the migration ends; a new backup here
    // could replace the snapshot of a run already started.
    if (!loaded.allowsWrites) {
        const QString detail = loaded.issue ? loaded.issue->message : QString();
        return Failure {PlanningBridgeError {LocalPlanningJournalError {
            LocalPlanningJournalError::Kind::InvalidState, detail, loaded.issue ? loaded.issue->path : std::nullopt}}};
    }
    const bool resumed = loaded.value.has_value();
    MigrationBackup backup = resumed ? *std::move(loaded.value) : MigrationBackup {1, newUuidText(), snapshot};
    // A well-formed file with version 2 decodes without error and is refused here.
    if (backup.version != 1 || !isUuidText(backup.operationID))
        return unsupported();
    if (!resumed) {
        // A failed save stops the run before anything is imported, since a later run could not
        // repeat that import.
        if (const Result<void, RecoverableJSONFile::SaveFailure> saved =
                RecoverableJSONFile::save(backup, path, backupCodec(), true);
            !saved)
            return Failure {PlanningBridgeError {saved.error()}};
    }
    return backup;
}

// The links the planning records would refuse, which stay out of the migration.
QList<ObjectLink> refusedLinks(const QList<ObjectLink> &links)
{
    // Counted over the whole list first, because a later link can rule out an earlier one: with
    // the ids a, b, a both links named a are refused, and b is judged on its own.
    QHash<QString, int> uses;
    for (const ObjectLink &link : links)
        ++uses[link.id];
    QList<ObjectLink> refused;
    for (const ObjectLink &link : links) {
        // Type and id must both agree; the same id under two types means two objects.
        const bool toItself = link.sourceType == link.targetType && link.sourceID == link.targetID;
        if (uses.value(link.id) > 1 || !isValidPlanningID(link.id) || toItself)
            refused.append(link);
    }
    return refused;
}

// A copy of the refused links in the quarantine folder beside the backup, and an issue for each.
QList<LocalStoreIssue> setAside(const QString &backupPath, const QList<ObjectLink> &links)
{
    if (links.isEmpty())
        return {};
    QJsonArray copies;
    for (const ObjectLink &link : links)
        copies.append(LinksDocument::toJson(link));
    // One file takes all the refused links, so every issue names the same path. If it cannot be
    // written, the issues carry the error text and no path.
    const Result<QString, FileError> copy =
        Quarantine::keep(backupPath, QJsonDocument(QJsonObject {{u"links"_s, copies}}).toJson(QJsonDocument::Compact));
    QList<LocalStoreIssue> issues;
    // One arg call fills both places, so a link id that itself contains "%2" is not filled in
    // again.
    for (const ObjectLink &link : links)
        issues.append(LocalStoreIssue {
            u"A link that the planning records do not accept was left out of the migration (link %1)%2"_s.arg(
                link.id, copy ? QString() : u"; its copy could not be kept: "_s + copy.error().description),
            copy ? std::optional(*copy) : std::nullopt, false});
    return issues;
}

} // namespace

QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>>
LocalPlanningBridge::migrateLegacy(Snapshot snapshot, QList<PlanningCandidate> candidates, QList<PlanningSource> sources)
{
    auto loading = m_store.load();
    const Result<PlanningStoreState, PlanningStoreError> state = co_await loading;
    if (!state)
        co_return Failure {PlanningBridgeError {state.error()}};
    // A store without any marker set counts as not migrated.
    if (state->importMarkers && state->importMarkers->contains(legacyMarker.toString()))
        co_return QList<LocalStoreIssue>();

    const QString path = QDir(m_directory).filePath(migrationBackupName.toString());
    // The snapshot is normalized here, while the capture is made, and not on the worker. It is
    // used only when no earlier backup is found.
    auto preparing = m_files.run([path, snapshot = snapshot.normalized()] { return preparedBackup(path, snapshot); });
    const Result<MigrationBackup, PlanningBridgeError> backup = co_await preparing;
    if (!backup)
        co_return Failure {backup.error()};

    auto registering = m_store.registerSources(std::move(sources));
    if (const Result<void, PlanningStoreError> registered = co_await registering; !registered)
        co_return Failure {PlanningBridgeError {registered.error()}};

    const MigrationBackup migration = *backup;
    // Judged from the backup's links, so a resumed run leaves out the same ones.
    const QList<ObjectLink> refused = refusedLinks(migration.snapshot.links.links);
    QList<ObjectLink> accepted = migration.snapshot.links.links;
    accepted.removeIf([&refused](const ObjectLink &link) { return refused.contains(link); });
    // The feed refers to locals of this coroutine, which live on because `applying` is awaited
    // before the coroutine ends.
    auto applying = apply(
        legacyMarker.toString(), true, std::move(candidates),
        [&migration, &accepted](LocalPlanningImport &import) -> Result<void, PlanningBridgeError> {
            const LocalPlanningSnapshot &snapshot = migration.snapshot;
            // With an empty list as the state before, every row of the snapshot counts as new.
            if (const Result<void, PlanningBridgeError> schedules = import.importSchedule(
                    {}, snapshot.schedules, migration.operationID, {}, LocalPlanningScheduleContext {});
                !schedules)
                return schedules;
            if (const Result<void, PlanningBridgeError> links = import.importLinks({}, accepted); !links)
                return links;
            // An empty order writes no revision, rather than one without lists.
            if (snapshot.order.isEmpty())
                return {};
            return import.importListOrder(snapshot.order, migration.operationID);
        });
    if (const Result<void, PlanningBridgeError> applied = co_await applying; !applied)
        co_return Failure {applied.error()};
    // Comes after the import is applied, so a run that fails earlier leaves no quarantine copy for
    // the next run to double.
    auto keeping = m_files.run([path, refused] { return setAside(path, refused); });
    co_return co_await keeping;
}

} // namespace talvor

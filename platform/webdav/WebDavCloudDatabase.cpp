#include "platform/webdav/WebDavCloudDatabase.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "core/UuidText.h"
#include "platform/cloud/CloudContainer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace talvor {
namespace {

// Answers fetched at once: enough to keep the manager's connections busy.
constexpr qsizetype parallelRequests = 64;

CloudError invalid(const QString &detail)
{
    return CloudError::make(CloudErrorCode::InvalidArguments, detail);
}

CloudError damaged(const QString &what)
{
    return CloudError::make(CloudErrorCode::ServiceUnavailable,
                            QStringLiteral("%1 on the server does not read as Talvor wrote it").arg(what));
}

bool wanted(const CloudDesiredKeys &desiredKeys, const QString &key)
{
    return !desiredKeys || desiredKeys->contains(key);
}

// The requests in rounds of `parallelRequests`; stops at the first transport failure.
Result<QList<WebDavAnswer>, CloudError> sendInRounds(const WebDavClient &client, const QList<WebDavRequest> &requests)
{
    QList<WebDavAnswer> answers;
    answers.reserve(requests.size());
    for (qsizetype start = 0; start < requests.size(); start += parallelRequests) {
        for (auto &outcome : client.sendAll(requests.mid(start, parallelRequests))) {
            if (!outcome)
                return Failure{outcome.error().cloudError()};
            answers.append(std::move(outcome).value());
        }
    }
    return answers;
}

QByteArray zoneFileBytes(const QString &zoneName, const QString &incarnation)
{
    return canonicalJson(QJsonObject{{QStringLiteral("format"), QStringLiteral("talvor.zone")},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("name"), zoneName},
                                     {QStringLiteral("incarnation"), incarnation}});
}

std::optional<QString> incarnationOf(const QByteArray &bytes, const QString &zoneName)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QString incarnation = object.value(u"incarnation").toString();
    if (object.value(u"format").toString() != u"talvor.zone" || object.value(u"version").toInteger() != 1 ||
        object.value(u"name").toString() != zoneName || !isUuidText(incarnation) || incarnation != incarnation.toLower())
        return std::nullopt;
    return incarnation;
}

// Zone tokens: "W1:Z:<incarnation>:<place>". Database tokens: "W1:D:" and the canonical JSON
// of {"u": user record name, "z": {zone name: [incarnation, head commit]}} in base64url.
CloudChangeToken zoneToken(const QString &incarnation, qint64 place)
{
    return CloudChangeToken{"W1:Z:" + incarnation.toLatin1() + ':' + QByteArray::number(place)};
}

std::optional<qint64> zoneTokenPlace(const CloudChangeToken &token, const QString &incarnation)
{
    const QByteArray prefix = "W1:Z:" + incarnation.toLatin1() + ':';
    if (!token.bytes.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 place = token.bytes.mid(prefix.size()).toLongLong(&ok);
    if (!ok || place < 0)
        return std::nullopt;
    return place;
}

} // namespace

struct WebDavCloudDatabase::Item {
    CloudRecordID id;
    std::optional<CloudRecord> record;
    WebDavFields fields;
    QList<Upload> uploads;
    std::optional<CloudError> error;
};

WebDavCloudDatabase::WebDavCloudDatabase(CloudContainer &container, const WebDavClient &client, WebDavLayout layout,
                                         const CloudAssetCache &assets, const Clock &clock,
                                         WebDavDatabaseOptions options)
    : m_container(container),
      m_client(client),
      m_layout(std::move(layout)),
      m_assets(assets),
      m_clock(clock),
      m_options(options)
{
}

bool WebDavCloudDatabase::isYoung(const QDateTime &lastModified) const
{
    if (!lastModified.isValid())
        return false;
    return m_clock.now().secondsSince(Date::fromDateTime(lastModified)) < m_options.inFlightSeconds;
}

Result<QString, CloudError> WebDavCloudDatabase::zoneFolder(const CloudZoneID &zoneID) const
{
    if (!isValidCloudZoneName(zoneID.zoneName))
        return Failure{invalid(QStringLiteral("invalid zone name \"%1\"").arg(zoneID.zoneName))};
    if (zoneID.ownerName != CloudZoneID::defaultOwnerName()) {
        Result<CloudRecordID, CloudError> user = m_container.userRecordID();
        if (!user)
            return Failure{user.error()};
        if (zoneID.ownerName != user->recordName)
            return Failure{invalid(QStringLiteral("the zone \"%1\" belongs to another user").arg(zoneID.zoneName))};
    }
    const std::optional<QString> folder = WebDavLayout::zoneFolder(zoneID.zoneName);
    if (!folder)
        return Failure{invalid(QStringLiteral("the zone name \"%1\" is too long").arg(zoneID.zoneName))};
    return *folder;
}

Result<QString, CloudError> WebDavCloudDatabase::incarnation(const QString &folder, const CloudZoneID &zoneID) const
{
    Result<WebDavAnswer, WebDavTransportError> answer = m_client.send({"GET", m_layout.zoneFile(folder)});
    if (!answer)
        return Failure{answer.error().cloudError()};
    if (answer->status == 404)
        return Failure{CloudError::make(CloudErrorCode::ZoneNotFound, QStringLiteral("zone \"%1\"").arg(zoneID.zoneName))};
    if (!answer->succeeded())
        return Failure{answer->cloudError(QStringLiteral("the zone \"%1\"").arg(zoneID.zoneName))};
    const std::optional<QString> incarnation = incarnationOf(answer->body, zoneID.zoneName);
    if (!incarnation)
        return Failure{damaged(QStringLiteral("the zone file of \"%1\"").arg(zoneID.zoneName))};
    return *incarnation;
}

Result<void, CloudError> WebDavCloudDatabase::ensureFolder(const QString &path)
{
    if (m_folders.contains(path))
        return {};
    Result<WebDavAnswer, WebDavTransportError> answer = m_client.send({"MKCOL", path});
    if (!answer)
        return Failure{answer.error().cloudError()};
    // 405: the folder is there already. Another computer making it at the same moment may
    // get the server to say something else (Apache answers 403): a folder there now is fine.
    if (!answer->succeeded() && answer->status != 405 && answer->status != 409) {
        Result<WebDavAnswer, WebDavTransportError> there = m_client.send({"PROPFIND", path, {{"Depth", "0"}}});
        if (there && there->status == 207)
            answer = there;
    }
    if (!answer->succeeded() && answer->status != 405) {
        if (answer->status == 409)
            return Failure{CloudError::make(CloudErrorCode::ZoneNotFound,
                                            QStringLiteral("the folder above %1 does not exist").arg(path))};
        return Failure{answer->cloudError(QStringLiteral("creating the folder %1").arg(path))};
    }
    m_folders.insert(path);
    return {};
}

Result<void, CloudError> WebDavCloudDatabase::ensureContainerFolder()
{
    QMutexLocker lock(&m_mutex);
    if (Result<void, CloudError> made = ensureFolder(QString()); !made)
        return made;
    return ensureFolder(m_layout.containerFolder());
}

Result<void, CloudError> WebDavCloudDatabase::checkConditionalWrites()
{
    if (m_conditionalWritesHonoured) {
        if (*m_conditionalWritesHonoured)
            return {};
    } else {
        if (Result<void, CloudError> made = ensureFolder(m_layout.probeFolder()); !made)
            return made;
        const QString probe = m_layout.probeFolder() + newUuidText().toLower() + QStringLiteral(".txt");
        const WebDavRequest create{"PUT", probe, {{"If-None-Match", "*"}}, QByteArrayLiteral("probe")};
        Result<WebDavAnswer, WebDavTransportError> first = m_client.send(create);
        if (!first)
            return Failure{first.error().cloudError()};
        if (!first->succeeded())
            return Failure{first->cloudError(QStringLiteral("writing a probe file"))};
        Result<WebDavAnswer, WebDavTransportError> second = m_client.send(create);
        // A folder made twice: the second must fail, as commit numbers are claimed that way.
        const QString folder = m_layout.probeFolder() + newUuidText().toLower() + u'/';
        Result<WebDavAnswer, WebDavTransportError> made = m_client.send({"MKCOL", folder});
        Result<WebDavAnswer, WebDavTransportError> madeAgain = m_client.send({"MKCOL", folder});
        // What the probe leaves is removed whatever came of it.
        std::ignore = m_client.sendAll({{"DELETE", probe}, {"DELETE", folder}});
        for (const auto *answer : {&second, &made, &madeAgain}) {
            if (!*answer)
                return Failure{answer->error().cloudError()};
        }
        if (second->status != 412 && !second->succeeded())
            return Failure{second->cloudError(QStringLiteral("writing a probe file again"))};
        if (!made->succeeded())
            return Failure{made->cloudError(QStringLiteral("making a probe folder"))};
        m_conditionalWritesHonoured = second->status == 412 && madeAgain->status == 405;
    }
    if (*m_conditionalWritesHonoured)
        return {};
    return Failure{CloudError::make(
        CloudErrorCode::ServiceUnavailable,
        QStringLiteral("the server ignores conditional writes (If-None-Match, or MKCOL of a folder that exists), so "
                       "two computers could overwrite each other's changes; nothing is written to it"))};
}

Result<WebDavCloudDatabase::Zone *, CloudError> WebDavCloudDatabase::refresh(const CloudZoneID &zoneID)
{
    Result<QString, CloudError> folder = zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    Result<QString, CloudError> current = incarnation(*folder, zoneID);
    if (!current) {
        m_zones.remove(zoneID.zoneName);
        return Failure{current.error()};
    }
    Zone &zone = m_zones[zoneID.zoneName];
    if (zone.incarnation != *current)
        zone = Zone{*folder, *current, {}, false, false, 0, {}, {}};

    for (int attempt = 0; attempt < 3; ++attempt) {
        Result<QList<WebDavEntry>, CloudError> commits = m_client.list(m_layout.commitsFolder(zone.folder, zone.incarnation));
        if (!commits)
            return Failure{commits.error().code == CloudErrorCode::UnknownItem
                               ? CloudError::make(CloudErrorCode::ZoneNotFound, QStringLiteral("zone \"%1\"").arg(zoneID.zoneName))
                               : commits.error()};
        Result<QList<WebDavEntry>, CloudError> snapshots =
            m_client.list(m_layout.snapshotsFolder(zone.folder, zone.incarnation));
        if (!snapshots)
            return Failure{snapshots.error().code == CloudErrorCode::UnknownItem
                               ? CloudError::make(CloudErrorCode::ZoneNotFound, QStringLiteral("zone \"%1\"").arg(zoneID.zoneName))
                               : snapshots.error()};
        QHash<qint64, QDateTime> listed;
        zone.commits.clear();
        for (const WebDavEntry &entry : *commits) {
            if (const std::optional<qint64> number = WebDavLayout::numberOfFolder(entry.name); number && entry.collection) {
                listed.insert(*number, entry.lastModified);
                zone.commits.append(*number);
            }
        }
        std::sort(zone.commits.begin(), zone.commits.end());
        zone.snapshots.clear();
        for (const WebDavEntry &entry : *snapshots) {
            if (const std::optional<qint64> number = WebDavLayout::numberOfFile(entry.name); number && !entry.collection)
                zone.snapshots.append(*number);
        }
        std::sort(zone.snapshots.begin(), zone.snapshots.end());
        const qint64 last = zone.commits.isEmpty() ? 0 : zone.commits.last();

        // A server that lost commits this computer read (a folder restored from a backup)
        // starts the zone over.
        if (zone.loaded && zone.state.head() > std::max(last, zone.snapshots.isEmpty() ? 0 : zone.snapshots.last()))
            zone.loaded = false;
        const bool gap = zone.loaded && zone.state.head() < last && !listed.contains(zone.state.head() + 1);
        if (!zone.loaded || gap) {
            // The newest snapshot, then the commits after it.
            std::optional<qint64> snapshot;
            for (auto it = zone.snapshots.crbegin(); it != zone.snapshots.crend(); ++it) {
                if (!zone.loaded || *it > zone.state.head()) {
                    snapshot = *it;
                    break;
                }
            }
            if (snapshot) {
                Result<WebDavAnswer, WebDavTransportError> answer = m_client.send(
                    {"GET", m_layout.snapshotsFolder(zone.folder, zone.incarnation) + WebDavLayout::numberedFile(*snapshot)});
                if (!answer)
                    return Failure{answer.error().cloudError()};
                if (answer->status == 404)
                    continue;
                if (!answer->succeeded())
                    return Failure{answer->cloudError(QStringLiteral("a snapshot of \"%1\"").arg(zoneID.zoneName))};
                std::optional<WebDavZoneState> state = WebDavZoneState::fromSnapshot(answer->body, *snapshot);
                if (!state)
                    return Failure{damaged(QStringLiteral("snapshot %1 of \"%2\"").arg(*snapshot).arg(zoneID.zoneName))};
                zone.state = std::move(*state);
            } else {
                zone.state = WebDavZoneState();
            }
            zone.loaded = true;
        }
        bool restart = false;
        if (Result<void, CloudError> read = readCommits(zone, listed, last, restart); !read)
            return Failure{read.error()};
        if (!restart)
            return &zone;
        zone.loaded = false;
    }
    return Failure{CloudError::make(CloudErrorCode::ZoneBusy,
                                    QStringLiteral("the history of \"%1\" kept changing while it was read").arg(zoneID.zoneName))};
}

Result<void, CloudError> WebDavCloudDatabase::readCommits(Zone &zone, const QHash<qint64, QDateTime> &listed,
                                                          qint64 last, bool &restart)
{
    zone.busy = false;
    QList<qint64> numbers;
    for (qint64 number = zone.state.head() + 1; number <= last; ++number) {
        if (!listed.contains(number)) {
            // Pruned since the listing, or never there: read from a snapshot again.
            restart = true;
            return {};
        }
        numbers.append(number);
    }
    for (qsizetype start = 0; start < numbers.size(); start += parallelRequests) {
        const QList<qint64> round = numbers.mid(start, parallelRequests);
        QList<WebDavRequest> requests;
        for (qint64 number : round)
            requests.append({"GET", m_layout.commitFile(zone.folder, zone.incarnation, number)});
        Result<QList<WebDavAnswer>, CloudError> answers = sendInRounds(m_client, requests);
        if (!answers)
            return Failure{answers.error()};
        for (qsizetype i = 0; i < round.size(); ++i) {
            const WebDavAnswer &answer = answers->at(i);
            const qint64 number = round[i];
            std::optional<WebDavCommit> commit;
            if (answer.status == 404) {
                // Pruned since the listing (the claim is gone: read from a snapshot again), or a
                // claim whose commit is not written (yet).
                Result<QList<WebDavEntry>, CloudError> again = m_client.list(m_layout.commitsFolder(zone.folder, zone.incarnation));
                if (!again)
                    return Failure{again.error()};
                if (std::none_of(again->cbegin(), again->cend(), [number](const WebDavEntry &entry) {
                        return entry.collection && WebDavLayout::numberOfFolder(entry.name) == number;
                    })) {
                    restart = true;
                    return {};
                }
            } else if (!answer.succeeded()) {
                return Failure{answer.cloudError(QStringLiteral("commit %1").arg(number))};
            } else {
                commit = WebDavCommit::decode(answer.body, number);
            }
            if (commit) {
                zone.state.apply(*commit);
            } else if (isYoung(listed.value(number))) {
                // Still being written, or a writer died while writing it: nothing after it is
                // read until it reads or grows old.
                zone.busy = true;
                zone.busyNumber = number;
                return {};
            } else {
                zone.state.skip(number);
            }
        }
    }
    return {};
}

Result<QList<CloudRecord>, CloudError>
WebDavCloudDatabase::materialized(const Zone &zone, const CloudZoneID &zoneID,
                                  const QList<std::pair<QString, const WebDavRecordState *>> &records,
                                  const CloudDesiredKeys &desiredKeys) const
{
    QList<WebDavRequest> requests;
    QList<WebDavAssetReference> references;
    for (const auto &[name, state] : records) {
        for (auto field = state->fields.constBegin(); field != state->fields.constEnd(); ++field) {
            const auto *asset = std::get_if<WebDavAssetReference>(&field.value());
            if (asset && wanted(desiredKeys, field.key())) {
                requests.append({"GET", m_layout.assetsFolder(zone.folder, zone.incarnation) + asset->digest});
                references.append(*asset);
            }
        }
    }
    Result<QList<WebDavAnswer>, CloudError> answers = sendInRounds(m_client, requests);
    if (!answers)
        return Failure{answers.error()};
    QList<CloudRecord> materialized;
    materialized.reserve(records.size());
    qsizetype next = 0;
    for (const auto &[name, state] : records) {
        const CloudRecordID id{name, zoneID};
        CloudRecord record(
            CloudRecordSystemFields{id, state->type, state->changeTag, Date(state->created), Date(state->modified)});
        for (auto field = state->fields.constBegin(); field != state->fields.constEnd(); ++field) {
            if (!wanted(desiredKeys, field.key()))
                continue;
            if (const QString *text = std::get_if<QString>(&field.value())) {
                record.setValue(field.key(), *text);
            } else if (const qint64 *integer = std::get_if<qint64>(&field.value())) {
                record.setValue(field.key(), *integer);
            } else {
                const WebDavAnswer &answer = answers->at(next);
                const WebDavAssetReference &reference = references.at(next++);
                if (!answer.succeeded())
                    return Failure{answer.status == 404
                                       ? CloudError::make(CloudErrorCode::InternalError,
                                                          QStringLiteral("the asset \"%1\" of \"%2\" is missing")
                                                              .arg(field.key(), name))
                                       : answer.cloudError(QStringLiteral("an asset of \"%1\"").arg(name))};
                // The file's name is its digest: bytes that do not fit it are not taken.
                if (answer.body.size() != reference.size || sha256Hex(answer.body) != reference.digest)
                    return Failure{damaged(QStringLiteral("the asset \"%1\" of \"%2\"").arg(field.key(), name))};
                Result<CloudAsset, FileError> file = m_assets.store(answer.body);
                if (!file)
                    return Failure{CloudError::make(
                        CloudErrorCode::InternalError,
                        QStringLiteral("cannot write an asset file: %1").arg(file.error().description))};
                record.setValue(field.key(), *file);
            }
        }
        materialized.append(std::move(record));
    }
    return materialized;
}

Result<CloudRecordZone, CloudError> WebDavCloudDatabase::fetchZone(const CloudZoneID &zoneID)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    if (Result<QString, CloudError> found = incarnation(*folder, zoneID); !found)
        return Failure{found.error()};
    return CloudRecordZone{zoneID};
}

Result<CloudRecordZone, CloudError> WebDavCloudDatabase::saveZone(const CloudRecordZone &zone)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = zoneFolder(zone.zoneID);
    if (!folder)
        return Failure{folder.error()};
    Result<QString, CloudError> existing = incarnation(*folder, zone.zoneID);
    if (existing)
        return zone;
    if (existing.error().code != CloudErrorCode::ZoneNotFound)
        return Failure{existing.error()};
    for (const QString &path : {QString(), m_layout.containerFolder(), m_layout.zonesFolder(), m_layout.zoneFolderPath(*folder)}) {
        if (Result<void, CloudError> made = ensureFolder(path); !made)
            return Failure{made.error()};
    }
    if (Result<void, CloudError> checked = checkConditionalWrites(); !checked)
        return Failure{checked.error()};
    const QString ours = newUuidText().toLower();
    for (const QString &path : {m_layout.incarnationFolder(*folder, ours), m_layout.commitsFolder(*folder, ours),
                                m_layout.snapshotsFolder(*folder, ours), m_layout.assetsFolder(*folder, ours)}) {
        if (Result<void, CloudError> made = ensureFolder(path); !made)
            return Failure{made.error()};
    }
    Result<WebDavAnswer, WebDavTransportError> created = m_client.send(
        {"PUT", m_layout.zoneFile(*folder), {{"If-None-Match", "*"}, {"Content-Type", "application/json"}},
         zoneFileBytes(zone.zoneID.zoneName, ours)});
    if (!created)
        return Failure{created.error().cloudError()};
    if (!created->succeeded() && created->status != 412)
        return Failure{created->cloudError(QStringLiteral("creating the zone \"%1\"").arg(zone.zoneID.zoneName))};
    // Another computer may have created the zone at the same moment: the file on the server holds.
    Result<QString, CloudError> kept = incarnation(*folder, zone.zoneID);
    if (!kept)
        return Failure{kept.error()};
    if (*kept != ours)
        std::ignore = m_client.send({"DELETE", m_layout.incarnationFolder(*folder, ours)});
    return zone;
}

Result<void, CloudError> WebDavCloudDatabase::deleteZone(const CloudZoneID &zoneID)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    Result<QString, CloudError> found = incarnation(*folder, zoneID);
    if (!found)
        return Failure{found.error()};
    // The zone file goes first: from then on the zone is gone for every reader, whatever is left.
    Result<WebDavAnswer, WebDavTransportError> removed = m_client.send({"DELETE", m_layout.zoneFile(*folder)});
    if (!removed)
        return Failure{removed.error().cloudError()};
    if (!removed->succeeded() && removed->status != 404)
        return Failure{removed->cloudError(QStringLiteral("deleting the zone \"%1\"").arg(zoneID.zoneName))};
    std::ignore = m_client.send({"DELETE", m_layout.incarnationFolder(*folder, *found)});
    m_zones.remove(zoneID.zoneName);
    return {};
}

Result<CloudRecord, CloudError> WebDavCloudDatabase::fetchRecord(const CloudRecordID &recordID,
                                                                 const CloudDesiredKeys &desiredKeys)
{
    QMutexLocker lock(&m_mutex);
    Result<Zone *, CloudError> zone = refresh(recordID.zoneID);
    if (!zone)
        return Failure{zone.error()};
    const auto stored = (*zone)->state.records().constFind(recordID.recordName);
    if (stored == (*zone)->state.records().constEnd())
        return Failure{CloudError::make(CloudErrorCode::UnknownItem, QStringLiteral("record \"%1\"").arg(recordID.recordName))};
    Result<QList<CloudRecord>, CloudError> records =
        materialized(**zone, recordID.zoneID, {{recordID.recordName, &stored.value()}}, desiredKeys);
    if (!records)
        return Failure{records.error()};
    return records->constFirst();
}

std::optional<CloudError> WebDavCloudDatabase::checkSave(const Zone &zone, const CloudRecord &record,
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
        Result<QList<CloudRecord>, CloudError> server =
            materialized(zone, record.recordID().zoneID, {{record.recordID().recordName, stored}}, std::nullopt);
        if (!server)
            return server.error();
        conflict.serverRecord = std::make_shared<const CloudRecord>(server->constFirst());
        return conflict;
    }
    return std::nullopt;
}

Result<void, CloudError> WebDavCloudDatabase::upload(const Zone &zone, const QList<Upload> &uploads)
{
    QList<WebDavRequest> requests;
    QSet<QString> seen;
    for (const Upload &asset : uploads) {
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

Result<CloudModifyRecordsResult, CloudError>
WebDavCloudDatabase::modifyRecords(const QList<CloudRecord> &recordsToSave, const QList<CloudRecordID> &recordIDsToDelete,
                                   CloudSavePolicy policy, bool atomically)
{
    if (recordsToSave.size() + recordIDsToDelete.size() > maximumItemsPerRequest)
        return Failure{CloudError::make(CloudErrorCode::LimitExceeded,
                                        QStringLiteral("more than %1 items in one request").arg(maximumItemsPerRequest))};
    QList<Item> items;
    items.reserve(recordsToSave.size() + recordIDsToDelete.size());
    QSet<CloudRecordID> seen;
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
        qint64 textBytes = 0;
        for (auto field = record.fields().constBegin(); field != record.fields().constEnd() && !item.error; ++field) {
            if (!isValidCloudFieldKey(field.key())) {
                item.error = invalid(QStringLiteral("invalid field key \"%1\"").arg(field.key()));
            } else if (const QString *text = std::get_if<QString>(&field.value())) {
                textBytes += text->toUtf8().size();
                item.fields.insert(field.key(), *text);
            } else if (const qint64 *integer = std::get_if<qint64>(&field.value())) {
                item.fields.insert(field.key(), *integer);
            } else {
                const CloudAsset &asset = std::get<CloudAsset>(field.value());
                // The cap holds the read itself: a file larger than the cloud takes is never read whole.
                Result<QByteArray, FileError> bytes = asset.readUpTo(maximumAssetBytes + 1);
                if (!bytes)
                    item.error = CloudError::make(CloudErrorCode::AssetFileNotFound,
                                                  QStringLiteral("%1: %2").arg(asset.filePath(), bytes.error().description));
                else if (bytes->size() > maximumAssetBytes)
                    item.error = CloudError::make(CloudErrorCode::LimitExceeded,
                                                  QStringLiteral("the asset \"%1\" is larger than %2 bytes")
                                                      .arg(field.key())
                                                      .arg(maximumAssetBytes));
                else {
                    const QString digest = sha256Hex(*bytes);
                    item.fields.insert(field.key(), WebDavAssetReference{digest, bytes->size()});
                    item.uploads.append(Upload{digest, std::move(bytes).value()});
                }
            }
        }
        if (!item.error && textBytes > maximumRecordBytes)
            item.error = CloudError::make(CloudErrorCode::LimitExceeded,
                                          QStringLiteral("the record \"%1\" is larger than %2 bytes")
                                              .arg(item.id.recordName)
                                              .arg(maximumRecordBytes));
        admit(std::move(item));
    }
    for (const CloudRecordID &id : recordIDsToDelete) {
        Item item{id, std::nullopt, {}, {}, std::nullopt};
        if (!isValidCloudRecordName(id.recordName))
            item.error = invalid(QStringLiteral("invalid record name \"%1\"").arg(id.recordName));
        admit(std::move(item));
    }

    QMutexLocker lock(&m_mutex);
    QList<CloudZoneID> zones;
    QHash<CloudZoneID, QList<Item *>> byZone;
    for (Item &item : items) {
        if (!byZone.contains(item.id.zoneID))
            zones.append(item.id.zoneID);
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
            for (const CloudRecord &saved : std::as_const(result.savedRecords)) {
                if (saved.recordID() == item.id)
                    ordered.savedRecords.append(saved);
            }
        } else if (item.error) {
            ordered.failedRecordDeletes.append(CloudFailedRecordDelete{item.id, *item.error});
        } else {
            ordered.deletedRecordIDs.append(item.id);
        }
    }
    return ordered;
}

Result<void, CloudError> WebDavCloudDatabase::commitZone(const CloudZoneID &zoneID, QList<Item *> &items,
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
        Result<Zone *, CloudError> found = refresh(zoneID);
        if (!found) {
            const CloudErrorCode code = found.error().code;
            if (code != CloudErrorCode::ZoneNotFound && code != CloudErrorCode::InvalidArguments)
                return Failure{found.error()};
            failRest(found.error());
            return {};
        }
        Zone &zone = **found;
        WebDavCommit commit;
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
                commit.deletions.append(WebDavCommit::Deletion{item->id.recordName, state->type});
            }
            written.append(item);
        }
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
                if (removed && (removed->succeeded() || removed->status == 404)) {
                    m_abandonedClaims.remove(claim);
                    continue;
                }
            }
            // Another computer is between claiming a number and writing its commit, which takes
            // a moment; a claim still empty after the last attempt makes the batch wait for later.
            if (attempt + 1 < m_options.commitAttempts) {
                QThread::msleep(50UL << std::min(attempt, 4));
                continue;
            }
            failRest(CloudError::make(CloudErrorCode::ZoneBusy,
                                      QStringLiteral("another computer is writing to \"%1\"").arg(zoneID.zoneName)));
            return {};
        }
        if (Result<void, CloudError> checked = checkConditionalWrites(); !checked)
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
            if (!removed || !(removed->succeeded() || removed->status == 404))
                m_abandonedClaims.insert(claim);
            if (!created)
                return Failure{created.error().cloudError()};
            return Failure{created->cloudError(QStringLiteral("writing commit %1 of \"%2\"").arg(commit.number).arg(zoneID.zoneName))};
        }

        zone.state.apply(commit);
        zone.commits.append(commit.number);
        const QString tag = commit.changeTag();
        for (Item *item : written) {
            if (!item->record)
                continue;
            const WebDavRecordState &state = zone.state.records()[item->id.recordName];
            CloudRecord saved(CloudRecordSystemFields{item->id, item->record->recordType(), tag, Date(state.created),
                                                      Date(state.modified)});
            for (auto field = item->record->fields().constBegin(); field != item->record->fields().constEnd(); ++field)
                saved.setValue(field.key(), field.value());
            result.savedRecords.append(std::move(saved));
        }
        keepHistoryShort(zone);
        return {};
    }
    failRest(CloudError::make(CloudErrorCode::ZoneBusy,
                              QStringLiteral("other computers kept writing to \"%1\"").arg(zoneID.zoneName)));
    return {};
}

void WebDavCloudDatabase::keepHistoryShort(Zone &zone)
{
    const qint64 lastSnapshot = zone.snapshots.isEmpty() ? 0 : zone.snapshots.last();
    if (zone.state.head() - lastSnapshot < m_options.snapshotInterval)
        return;
    const qint64 number = zone.state.head();
    // Best effort throughout: a snapshot or a removal that fails is tried again after later commits.
    Result<WebDavAnswer, WebDavTransportError> written =
        m_client.send({"PUT", m_layout.snapshotsFolder(zone.folder, zone.incarnation) + WebDavLayout::numberedFile(number),
                       {{"If-None-Match", "*"}, {"Content-Type", "application/json"}}, zone.state.snapshot()});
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

Result<CloudZoneChangesPage, CloudError>
WebDavCloudDatabase::fetchZoneChanges(const CloudZoneID &zoneID, const std::optional<CloudChangeToken> &since,
                                      const CloudDesiredKeys &desiredKeys, int resultsLimit)
{
    if (resultsLimit < 1)
        return Failure{invalid(QStringLiteral("a results limit below 1"))};
    const qsizetype limit = std::min<qsizetype>(resultsLimit, maximumItemsPerRequest);
    QMutexLocker lock(&m_mutex);
    Result<Zone *, CloudError> found = refresh(zoneID);
    if (!found)
        return Failure{found.error()};
    const Zone &zone = **found;
    qint64 after = 0;
    if (since) {
        const std::optional<qint64> place = zoneTokenPlace(*since, zone.incarnation);
        if (!place || *place > zone.state.headSequence())
            return Failure{CloudError::make(CloudErrorCode::ChangeTokenExpired,
                                            QStringLiteral("the token is not one of the zone \"%1\"").arg(zoneID.zoneName))};
        after = *place;
    }
    struct Row {
        qint64 sequence;
        QString name;
        const WebDavRecordState *record;
        const WebDavTombstone *tombstone;
    };
    QList<Row> rows;
    for (auto record = zone.state.records().constBegin(); record != zone.state.records().constEnd(); ++record) {
        if (record->sequence > after)
            rows.append(Row{record->sequence, record.key(), &record.value(), nullptr});
    }
    if (since) {
        for (auto tombstone = zone.state.tombstones().constBegin(); tombstone != zone.state.tombstones().constEnd();
             ++tombstone) {
            if (tombstone->sequence > after)
                rows.append(Row{tombstone->sequence, tombstone.key(), nullptr, &tombstone.value()});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.sequence < b.sequence; });
    CloudZoneChangesPage page;
    page.moreComing = rows.size() > limit;
    if (page.moreComing)
        rows.resize(limit);
    QList<std::pair<QString, const WebDavRecordState *>> modified;
    for (const Row &row : rows) {
        if (row.record)
            modified.append({row.name, row.record});
        else
            page.changes.deletions.append(CloudRecordDeletion{CloudRecordID{row.name, zoneID}, row.tombstone->type});
    }
    Result<QList<CloudRecord>, CloudError> records = materialized(zone, zoneID, modified, desiredKeys);
    if (!records)
        return Failure{records.error()};
    page.changes.modifications = std::move(records).value();
    page.changeToken = zoneToken(zone.incarnation, page.moreComing ? rows.last().sequence : zone.state.headSequence());
    return page;
}

Result<CloudDatabaseChangesPage, CloudError>
WebDavCloudDatabase::fetchDatabaseChanges(const std::optional<CloudChangeToken> &since)
{
    Result<CloudRecordID, CloudError> user = m_container.userRecordID();
    if (!user)
        return Failure{user.error()};
    QMutexLocker lock(&m_mutex);
    QMap<QString, std::pair<QString, qint64>> before;
    if (since) {
        const QByteArray prefix = "W1:D:";
        const QJsonObject token =
            since->bytes.startsWith(prefix)
                ? QJsonDocument::fromJson(QByteArray::fromBase64(since->bytes.mid(prefix.size()), QByteArray::Base64UrlEncoding)).object()
                : QJsonObject();
        if (token.value(u"u").toString() != user->recordName)
            return Failure{CloudError::make(CloudErrorCode::ChangeTokenExpired, QStringLiteral("the token is not one of this database"))};
        const QJsonObject zones = token.value(u"z").toObject();
        for (auto zone = zones.constBegin(); zone != zones.constEnd(); ++zone) {
            const QJsonArray value = zone.value().toArray();
            before.insert(zone.key(), {value.at(0).toString(), value.at(1).toInteger()});
        }
    }
    QMap<QString, std::pair<QString, qint64>> now;
    Result<QList<WebDavEntry>, CloudError> folders = m_client.list(m_layout.zonesFolder());
    if (!folders && folders.error().code != CloudErrorCode::UnknownItem)
        return Failure{folders.error()};
    for (const WebDavEntry &entry : folders ? *folders : QList<WebDavEntry>()) {
        const std::optional<QString> name = entry.collection ? WebDavLayout::zoneNameOfFolder(entry.name) : std::nullopt;
        if (!name || !isValidCloudZoneName(*name))
            continue;
        const CloudZoneID zoneID{*name};
        Result<QString, CloudError> incarnation = this->incarnation(entry.name, zoneID);
        if (!incarnation) {
            if (incarnation.error().code == CloudErrorCode::ZoneNotFound)
                continue;
            return Failure{incarnation.error()};
        }
        Result<QList<WebDavEntry>, CloudError> commits = m_client.list(m_layout.commitsFolder(entry.name, *incarnation));
        if (!commits) {
            if (commits.error().code == CloudErrorCode::UnknownItem)
                continue;
            return Failure{commits.error()};
        }
        qint64 head = 0;
        for (const WebDavEntry &commit : *commits) {
            if (const std::optional<qint64> number = WebDavLayout::numberOfFolder(commit.name); number && commit.collection)
                head = std::max(head, *number);
        }
        now.insert(*name, {*incarnation, head});
    }
    CloudDatabaseChangesPage page;
    QJsonObject zones;
    for (auto zone = now.constBegin(); zone != now.constEnd(); ++zone) {
        zones.insert(zone.key(), QJsonArray{zone->first, zone->second});
        const auto earlier = before.constFind(zone.key());
        if (!since || earlier == before.constEnd() || earlier->first != zone->first || earlier->second < zone->second)
            page.changes.modifications.append(CloudZoneID{zone.key()});
    }
    for (auto zone = before.constBegin(); zone != before.constEnd(); ++zone) {
        const auto current = now.constFind(zone.key());
        if (current == now.constEnd() || current->first != zone->first)
            page.changes.deletions.append(CloudZoneDeletion{CloudZoneID{zone.key()}, CloudZoneDeletion::Reason::Deleted});
    }
    page.changeToken = CloudChangeToken{
        "W1:D:" + canonicalJson(QJsonObject{{QStringLiteral("u"), user->recordName}, {QStringLiteral("z"), zones}})
                      .toBase64(QByteArray::Base64UrlEncoding)};
    return page;
}

Result<void, CloudError> WebDavCloudDatabase::saveSubscription(const QString &subscriptionID)
{
    if (!isValidCloudRecordName(subscriptionID))
        return Failure{invalid(QStringLiteral("invalid subscription id \"%1\"").arg(subscriptionID))};
    return {};
}

} // namespace talvor

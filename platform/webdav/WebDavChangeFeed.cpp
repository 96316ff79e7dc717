/*
 * Answers what changed since a token, at two levels. For one zone it refreshes the loaded state,
 * takes the records and tombstones whose sequence lies past the token's place, and cuts them into
 * a page. For the database it lists the zone and commit folders on the server and compares them
 * with the zone map carried inside the token. Nothing about a caller is kept between calls: each
 * page returns a token, and passing it to the next call continues from there.
 */
#include "platform/webdav/WebDavChangeFeed.h"

#include "core/CanonicalJson.h"
#include "platform/webdav/WebDavRecordReader.h"
#include "platform/webdav/WebDavRequests.h"
#include "platform/webdav/WebDavZoneFolders.h"
#include "platform/webdav/WebDavZoneReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>

namespace talvor {
namespace {

using webdav::invalid;

CloudChangeToken zoneToken(const QString &incarnation, qint64 place)
{
    return CloudChangeToken{"W1:Z:" + incarnation.toLatin1() + ':' + QByteArray::number(place)};
}

// Gives none for a token of another incarnation, so a place is not applied to a zone with a
// different history. With incarnation "abc", "W1:Z:abc:12" gives 12, while "W1:Z:abd:12",
// "W1:Z:abc:" and "W1:Z:abc:-1" give none.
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

// The five collaborators are held by reference and must outlive the feed.
WebDavChangeFeed::WebDavChangeFeed(const WebDavClient &client, const WebDavLayout &layout,
                                   const WebDavZoneFolders &folders, WebDavZoneReader &reader,
                                   const WebDavRecordReader &records)
    : m_client(client),
      m_layout(layout),
      m_folders(folders),
      m_reader(reader),
      m_records(records)
{
}

Result<CloudZoneChangesPage, CloudError>
WebDavChangeFeed::zoneChanges(const CloudZoneID &zoneID, const std::optional<CloudChangeToken> &since,
                              const CloudDesiredKeys &desiredKeys, int resultsLimit)
{
    if (resultsLimit < 1)
        return Failure{invalid(QStringLiteral("a results limit below 1"))};
    const qsizetype limit = std::min<qsizetype>(resultsLimit, CloudDatabase::maximumItemsPerRequest);
    Result<WebDavLoadedZone *, CloudError> found = m_reader.refresh(zoneID);
    if (!found)
        return Failure{found.error()};
    const WebDavLoadedZone &zone = **found;
    qint64 after = 0;
    if (since) {
        // A place equal to the head is valid and gives an empty page. One above it, such as 9 with
        // the head at 7, points past the history held here and expires the token.
        const std::optional<qint64> place = zoneTokenPlace(*since, zone.incarnation);
        if (!place || *place > zone.state.headSequence())
            return Failure{CloudError::make(CloudErrorCode::ChangeTokenExpired,
                                            QStringLiteral("the token is not one of the zone \"%1\"").arg(zoneID.zoneName))};
        after = *place;
    }
    // Exactly one of `record` and `tombstone` is set, and the split below relies on it. Both point
    // into the loaded zone, which must stay unchanged until the page is built.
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
    // Without a token the caller starts from nothing, so there is nothing to delete.
    if (since) {
        for (auto tombstone = zone.state.tombstones().constBegin(); tombstone != zone.state.tombstones().constEnd();
             ++tombstone) {
            if (tombstone->sequence > after)
                rows.append(Row{tombstone->sequence, tombstone.key(), nullptr, &tombstone.value()});
        }
    }
    // Sorting comes before the cut so that a page is an unbroken run of the oldest changes. With
    // sequences 5, 7 and 9 and a limit of 2, the page holds 5 and 7, its token says 7, and the
    // next call finds 9.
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
    Result<QList<CloudRecord>, CloudError> records = m_records.materialized(zone, zoneID, modified, desiredKeys);
    if (!records)
        return Failure{records.error()};
    page.changes.modifications = std::move(records).value();
    // A cut page ends at its last row, which exists because the limit is at least 1. A complete
    // page moves on to the head, even when it has no rows.
    page.changeToken = zoneToken(zone.incarnation, page.moreComing ? rows.last().sequence : zone.state.headSequence());
    return page;
}

Result<CloudDatabaseChangesPage, CloudError>
WebDavChangeFeed::databaseChanges(const QString &userRecordName,
                                  const std::optional<CloudChangeToken> &since)
{
    QMap<QString, std::pair<QString, qint64>> before;
    if (since) {
        const QByteArray prefix = "W1:D:";
        const QJsonObject token =
            since->bytes.startsWith(prefix)
                ? QJsonDocument::fromJson(QByteArray::fromBase64(since->bytes.mid(prefix.size()), QByteArray::Base64UrlEncoding)).object()
                : QJsonObject();
        // A token with another prefix or unreadable JSON becomes an empty object, so this
        // comparison turns it away as it does another account's, given a non-empty
        // `userRecordName`.
        if (token.value(u"u").toString() != userRecordName)
            return Failure{CloudError::make(CloudErrorCode::ChangeTokenExpired, QStringLiteral("the token is not one of this database"))};
        const QJsonObject zones = token.value(u"z").toObject();
        for (auto zone = zones.constBegin(); zone != zones.constEnd(); ++zone) {
            const QJsonArray value = zone.value().toArray();
            before.insert(zone.key(), {value.at(0).toString(), value.at(1).toInteger()});
        }
    }
    QMap<QString, std::pair<QString, qint64>> now;
    Result<QList<WebDavEntry>, CloudError> folders = m_client.list(m_layout.zonesFolder());
    // A missing zones folder counts as a database without zones; other errors end the call, since
    // an incomplete list would report zones as deleted.
    if (!folders && folders.error().code != CloudErrorCode::UnknownItem)
        return Failure{folders.error()};
    for (const WebDavEntry &entry : folders ? *folders : QList<WebDavEntry>()) {
        const std::optional<QString> name = entry.collection ? WebDavLayout::zoneNameOfFolder(entry.name) : std::nullopt;
        if (!name || !isValidCloudZoneName(*name))
            continue;
        const CloudZoneID zoneID{*name};
        Result<QString, CloudError> incarnation = m_folders.incarnation(entry.name, zoneID);
        if (!incarnation) {
            // A zone that goes away between the two requests is skipped, and so counts as deleted
            // if the token knew it.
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
        // The highest numbered folder is the head; plain files and other names are passed over,
        // and a zone without commits stays at 0.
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
        // With A at 3 and B at 5 in the token, and A at 4 and C at 1 now, A and C are modified and
        // B is deleted below.
        if (!since || earlier == before.constEnd() || earlier->first != zone->first || earlier->second < zone->second)
            page.changes.modifications.append(CloudZoneID{zone.key()});
    }
    // A zone whose incarnation changed is in both lists: deleted as the old one, modified as the
    // new one.
    for (auto zone = before.constBegin(); zone != before.constEnd(); ++zone) {
        const auto current = now.constFind(zone.key());
        if (current == now.constEnd() || current->first != zone->first)
            page.changes.deletions.append(CloudZoneDeletion{CloudZoneID{zone.key()}, CloudZoneDeletion::Reason::Deleted});
    }
    // The token records unchanged zones too, because the next call has no other source for the
    // earlier state.
    page.changeToken = CloudChangeToken{
        "W1:D:" + canonicalJson(QJsonObject{{QStringLiteral("u"), userRecordName}, {QStringLiteral("z"), zones}})
                      .toBase64(QByteArray::Base64UrlEncoding)};
    return page;
}

} // namespace talvor

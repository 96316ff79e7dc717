/*
 * Brings the cached copy of a zone up to the newest commit on the server. refresh() finds the
 * zone's folder and incarnation, lists its commits and snapshots, and picks a base: the cached
 * state, a snapshot or an empty state. readCommits() then replays the numbers after that base and
 * asks for a restart when the history moved between listing and reading. The cache outlives a
 * failed call, so a zone may be left partly advanced, and the next refresh goes on from its head.
 */
#include "platform/webdav/WebDavZoneReader.h"

#include "platform/webdav/WebDavRequests.h"
#include "platform/webdav/WebDavZoneFolders.h"

#include <algorithm>

namespace talvor {

using webdav::damaged;
using webdav::parallelRequests;
using webdav::sendInRounds;

WebDavZoneReader::WebDavZoneReader(const WebDavClient &client, const WebDavLayout &layout,
                                   const WebDavZoneFolders &folders, const Clock &clock, int inFlightSeconds)
    : m_client(client),
      m_layout(layout),
      m_folders(folders),
      m_clock(clock),
      m_inFlightSeconds(inFlightSeconds)
{
}

// Destroys the entry that a pointer returned by refresh() refers to; the next refresh of this zone
// builds its state anew.
void WebDavZoneReader::forget(const QString &zoneName)
{
    m_zones.remove(zoneName);
}

// An invalid time counts as old, so a claim without a usable time is stepped over, not waited for.
// A time ahead of this clock gives a negative age and counts as young.
bool WebDavZoneReader::isYoung(const QDateTime &lastModified) const
{
    if (!lastModified.isValid())
        return false;
    return m_clock.now().secondsSince(Date::fromDateTime(lastModified)) < m_inFlightSeconds;
}

Result<WebDavLoadedZone *, CloudError> WebDavZoneReader::refresh(const CloudZoneID &zoneID)
{
    Result<QString, CloudError> folder = m_folders.zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    Result<QString, CloudError> current = m_folders.incarnation(*folder, zoneID);
    // A failure of whatever kind drops the cached zone, so the next successful call reads it from
    // a snapshot or from the start.
    if (!current) {
        m_zones.remove(zoneID.zoneName);
        return Failure{current.error()};
    }
    // This reference, and the pointer returned below, point into the hash: adding or removing a
    // zone can invalidate them.
    WebDavLoadedZone &zone = m_zones[zoneID.zoneName];
    // Commit numbers mean nothing across incarnations, so a zone that was deleted and made again
    // must not build on the old state.
    if (zone.incarnation != *current)
        zone = WebDavLoadedZone{*folder, *current, {}, false, false, 0, {}, {}};

    // Every attempt starts from fresh listings. A snapshot that vanished and a restart asked for
    // by readCommits() each use one up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Result<QList<WebDavEntry>, CloudError> commits = m_client.list(m_layout.commitsFolder(zone.folder, zone.incarnation));
        // The zone file was there a moment ago, so a missing folder is reported as the zone being
        // gone.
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
        // Keeps the times of the claims too: readCommits() judges by them whether an unreadable
        // commit may still be on its way.
        QHash<qint64, QDateTime> listed;
        zone.commits.clear();
        for (const WebDavEntry &entry : *commits) {
            // A commit is a folder and a snapshot is a file; entries of the wrong kind or without
            // a number in their name are passed over.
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
        // With the head at 5 and the last commit at 9, a missing 6 means the cached state can't be
        // continued. A head equal to the last commit is no gap.
        const bool gap = zone.loaded && zone.state.head() < last && !listed.contains(zone.state.head() + 1);
        if (!zone.loaded || gap) {
            // The newest snapshot, then the commits after it.
            std::optional<qint64> snapshot;
            // A loaded zone takes only a snapshot beyond its head, since an older one would lead
            // back to the same gap. With the head at 5 and snapshots 3 and 8, it takes 8 and
            // replays from 9.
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
                // The snapshot was removed after the listing, so list again.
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
        // Makes the next attempt choose a base again instead of going on from the head reached so
        // far.
        zone.loaded = false;
    }
    return Failure{CloudError::make(CloudErrorCode::ZoneBusy,
                                    QStringLiteral("the history of \"%1\" kept changing while it was read").arg(zoneID.zoneName))};
}

// Success has three meanings: everything up to `last` was taken in, `restart` was set, or
// zone.busy was set at an unfinished commit. In each case the commits applied before the stop stay
// in zone.state.
Result<void, CloudError> WebDavZoneReader::readCommits(WebDavLoadedZone &zone, const QHash<qint64, QDateTime> &listed,
                                                       qint64 last, bool &restart)
{
    // busyNumber isn't reset and counts only while busy is true.
    zone.busy = false;
    QList<qint64> numbers;
    // Holes are looked for before anything is downloaded: with the head at 5 and 6 and 8 listed,
    // the missing 7 restarts at once.
    for (qint64 number = zone.state.head() + 1; number <= last; ++number) {
        if (!listed.contains(number)) {
            // Pruned since the listing, or never there: read from a snapshot again.
            restart = true;
            return {};
        }
        numbers.append(number);
    }
    // Going round by round means that a stop at one commit wastes no more than the rest of its
    // round.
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
                // If the claim is still listed, `commit` stays empty and the claim's age decides
                // below.
                if (std::none_of(again->cbegin(), again->cend(), [number](const WebDavEntry &entry) {
                        return entry.collection && WebDavLayout::numberOfFolder(entry.name) == number;
                    })) {
                    restart = true;
                    return {};
                }
            } else if (!answer.succeeded()) {
                return Failure{answer.cloudError(QStringLiteral("commit %1").arg(number))};
            } else {
                // A file that doesn't decode, such as half an upload, is treated like a missing
                // one.
                commit = WebDavCommit::decode(answer.body, number);
            }
            // Order matters here. If 7 of 6, 7 and 8 can't be read while its claim is young, the
            // head stays at 6 and 8 waits; once the claim is old, 7 is skipped and 8 applied.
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

} // namespace talvor

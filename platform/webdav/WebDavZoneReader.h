#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavZoneState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace talvor {

class WebDavZoneFolders;

// A zone as this computer last read it from the server.
struct WebDavLoadedZone {
    QString folder;
    QString incarnation;
    WebDavZoneState state;
    bool loaded = false;
    // A commit file that does not read yet stopped the reading: a writer is at work.
    bool busy = false;
    qint64 busyNumber = 0;
    QList<qint64> snapshots;
    QList<qint64> commits;
};

// Keeps each zone's state as last read and reads only the commits after it (or a snapshot
// and the commits after it). Not thread-safe: its owner runs one call at a time.
class WebDavZoneReader final {
public:
    WebDavZoneReader(const WebDavClient &client, const WebDavLayout &layout, const WebDavZoneFolders &folders,
                     const Clock &clock, int inFlightSeconds);

    // The zone brought up to the server's newest commit; valid until the next call.
    Result<WebDavLoadedZone *, CloudError> refresh(const CloudZoneID &zoneID);
    void forget(const QString &zoneName);

private:
    Result<void, CloudError> readCommits(WebDavLoadedZone &zone, const QHash<qint64, QDateTime> &listed, qint64 last,
                                         bool &restart);
    bool isYoung(const QDateTime &lastModified) const;

    const WebDavClient &m_client;
    const WebDavLayout &m_layout;
    const WebDavZoneFolders &m_folders;
    const Clock &m_clock;
    const int m_inFlightSeconds;
    QHash<QString, WebDavLoadedZone> m_zones;
};

} // namespace talvor

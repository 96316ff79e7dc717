#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavLayout.h"

#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class CloudContainer;

// The folders of the account on the server: which folder holds a zone, its zone file (the
// incarnation a zone has now), making folders, and whether the server may be written to.
// Not thread-safe: its owner runs one call at a time.
class WebDavZoneFolders final {
public:
    WebDavZoneFolders(CloudContainer &container, const WebDavClient &client, const WebDavLayout &layout);

    Result<QString, CloudError> zoneFolder(const CloudZoneID &zoneID) const;
    // The zone's incarnation from its zone file; ZoneNotFound when there is none.
    Result<QString, CloudError> incarnation(const QString &folder, const CloudZoneID &zoneID) const;
    Result<void, CloudError> ensureFolder(const QString &path);
    // Writes nothing to a server that lets a create-only write replace a file (If-None-Match
    // ignored) or makes a folder that exists without an error: two computers could overwrite
    // each other's batches there. Tried once per object with a probe file and folder.
    Result<void, CloudError> checkConditionalWrites();
    // Makes the zone's folders and zone file unless it is there; of two computers creating it
    // at once, the zone file written first holds.
    Result<void, CloudError> createZone(const QString &folder, const CloudZoneID &zoneID);
    // Removes the zone file (the zone is gone for every reader from then on), then what it held.
    Result<void, CloudError> deleteZone(const QString &folder, const QString &current, const CloudZoneID &zoneID);

private:
    CloudContainer &m_container;
    const WebDavClient &m_client;
    const WebDavLayout &m_layout;
    QSet<QString> m_folders;
    std::optional<bool> m_conditionalWritesHonoured;
};

} // namespace talvor

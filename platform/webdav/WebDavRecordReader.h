#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavZoneReader.h"

#include <QList>
#include <QString>

#include <utility>

namespace talvor {

// Turns records as a zone's state holds them into cloud records, fetching the assets they
// name into the asset cache and checking each against its digest.
class WebDavRecordReader final {
public:
    WebDavRecordReader(const WebDavClient &client, const WebDavLayout &layout, const CloudAssetCache &assets);

    Result<QList<CloudRecord>, CloudError>
    materialized(const WebDavLoadedZone &zone, const CloudZoneID &zoneID,
                 const QList<std::pair<QString, const WebDavRecordState *>> &records,
                 const CloudDesiredKeys &desiredKeys) const;

private:
    const WebDavClient &m_client;
    const WebDavLayout &m_layout;
    const CloudAssetCache &m_assets;
};

} // namespace talvor

#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavLayout.h"

#include <optional>

namespace talvor {

class WebDavRecordReader;
class WebDavZoneFolders;
class WebDavZoneReader;

// What changed since a token, in a zone or in the whole database, read from the commit history.
// Zone tokens: "W1:Z:<incarnation>:<place>". Database tokens: "W1:D:" and the canonical JSON
// of {"u": user record name, "z": {zone name: [incarnation, head commit]}} in base64url.
// Not thread-safe: its owner runs one call at a time.
class WebDavChangeFeed final {
public:
    WebDavChangeFeed(const WebDavClient &client, const WebDavLayout &layout, const WebDavZoneFolders &folders,
                     WebDavZoneReader &reader, const WebDavRecordReader &records);

    Result<CloudZoneChangesPage, CloudError> zoneChanges(const CloudZoneID &zoneID,
                                                         const std::optional<CloudChangeToken> &since,
                                                         const CloudDesiredKeys &desiredKeys, int resultsLimit);
    // `userRecordName` ties a token to the account it was given for.
    Result<CloudDatabaseChangesPage, CloudError> databaseChanges(const QString &userRecordName,
                                                                 const std::optional<CloudChangeToken> &since);

private:
    const WebDavClient &m_client;
    const WebDavLayout &m_layout;
    const WebDavZoneFolders &m_folders;
    WebDavZoneReader &m_reader;
    const WebDavRecordReader &m_records;
};

} // namespace talvor

#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavDatabaseOptions.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavZoneReader.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class WebDavRecordReader;
class WebDavZoneFolders;

// Saves and deletes records: one commit per zone and batch, its number claimed by making its
// folder, assets written before the commit that names them; snapshots keep the history short.
class WebDavRecordWriter final {
public:
    struct Upload {
        QString digest;
        QByteArray bytes;
    };
    // One record to save or delete, checked and with its assets read.
    struct Item {
        CloudRecordID id;
        std::optional<CloudRecord> record;
        WebDavFields fields;
        QList<Upload> uploads;
        std::optional<CloudError> error;
    };

    WebDavRecordWriter(const WebDavClient &client, const WebDavLayout &layout, const Clock &clock,
                       WebDavDatabaseOptions options, WebDavZoneFolders &folders, WebDavZoneReader &reader,
                       const WebDavRecordReader &records);

    // Checks the records and reads their assets; touches neither the server nor the state kept,
    // so it may run outside the owner's lock.
    static QList<Item> prepare(const QList<CloudRecord> &recordsToSave, const QList<CloudRecordID> &recordIDsToDelete);
    // Writes the items, a batch per zone, and says what came of each in the order they came.
    // Not thread-safe: its owner runs one call at a time.
    Result<CloudModifyRecordsResult, CloudError> write(QList<Item> &items, CloudSavePolicy policy, bool atomically);

private:
    std::optional<CloudError> checkSave(const WebDavLoadedZone &zone, const CloudRecord &record,
                                        const WebDavRecordState *stored, CloudSavePolicy policy) const;
    Result<void, CloudError> upload(const WebDavLoadedZone &zone, const QList<Upload> &uploads);
    // Writes the zone's commits into one batch: the items of `items` without an error.
    Result<void, CloudError> commitZone(const CloudZoneID &zoneID, QList<Item *> &items, CloudSavePolicy policy,
                                        bool atomically, CloudModifyRecordsResult &result);
    void keepHistoryShort(WebDavLoadedZone &zone);

    const WebDavClient &m_client;
    const WebDavLayout &m_layout;
    const Clock &m_clock;
    const WebDavDatabaseOptions m_options;
    WebDavZoneFolders &m_folders;
    WebDavZoneReader &m_reader;
    const WebDavRecordReader &m_records;
    // Commit folders this computer claimed and could not fill nor remove yet.
    QSet<QString> m_abandonedClaims;
};

} // namespace talvor

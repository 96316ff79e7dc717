#pragma once

#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavCloudContainer.h"

#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class AccountCloudContainer;

// The database of whichever container the account has at the moment of each call.
class AccountCloudDatabase final : public CloudDatabase {
public:
    explicit AccountCloudDatabase(AccountCloudContainer &container) : m_container(container) {}

    CloudContainer &container() override;
    Result<CloudRecordZone, CloudError> fetchZone(const CloudZoneID &zoneID) override;
    Result<CloudRecordZone, CloudError> saveZone(const CloudRecordZone &zone) override;
    Result<void, CloudError> deleteZone(const CloudZoneID &zoneID) override;
    Result<CloudRecord, CloudError> fetchRecord(const CloudRecordID &recordID,
                                                const CloudDesiredKeys &desiredKeys) override;
    Result<CloudModifyRecordsResult, CloudError> modifyRecords(const QList<CloudRecord> &recordsToSave,
                                                               const QList<CloudRecordID> &recordIDsToDelete,
                                                               CloudSavePolicy policy, bool atomically) override;
    Result<CloudZoneChangesPage, CloudError> fetchZoneChanges(const CloudZoneID &zoneID,
                                                              const std::optional<CloudChangeToken> &since,
                                                              const CloudDesiredKeys &desiredKeys,
                                                              int resultsLimit) override;
    Result<CloudDatabaseChangesPage, CloudError>
    fetchDatabaseChanges(const std::optional<CloudChangeToken> &since) override;
    Result<void, CloudError> saveSubscription(const QString &subscriptionID) override;

private:
    AccountCloudContainer &m_container;
};

// The program's cloud container as the sync account set up in the settings has it: the
// account's WebDAV server while there is one, and a signed-out container (status "no
// account", every call refused) while there is none. Each call asks for the account anew, so
// that signing in or out, or another server, takes effect at the next sync.
class AccountCloudContainer final : public CloudContainer {
public:
    // The account now; none without one. Called on the caller's thread; must be thread-safe.
    using EndpointSource = std::function<std::optional<WebDavEndpoint>()>;

    // `options` give the identifier, asset folder and clock of the WebDAV containers made.
    AccountCloudContainer(EndpointSource source, WebDavCloudContainerOptions options,
                          std::unique_ptr<CloudContainer> signedOut);

    QString identifier() const override { return m_options.identifier; }
    Result<CloudAccountStatus, CloudError> accountStatus() override;
    Result<CloudRecordID, CloudError> userRecordID() override;
    CloudDatabase &privateCloudDatabase() override { return m_database; }

    // The container of the account now, kept for as long as the caller holds it.
    Result<std::shared_ptr<CloudContainer>, CloudError> current();

private:
    const EndpointSource m_source;
    const WebDavCloudContainerOptions m_options;
    const std::shared_ptr<CloudContainer> m_signedOut;
    AccountCloudDatabase m_database;
    QMutex m_mutex;
    std::optional<WebDavEndpoint> m_endpoint;
    std::shared_ptr<CloudContainer> m_server;
};

} // namespace talvor

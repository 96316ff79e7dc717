/*
 * Presents one lasting cloud container and database whose calls go to whatever account the
 * endpoint source reports at that moment. Calls pass through current(), which returns the
 * signed-out container or a WebDAV one, reopened only when the endpoint changes. The cached
 * endpoint and server change together under the mutex, while the forwarded call runs outside it.
 */
#include "platform/webdav/AccountCloudContainer.h"

namespace talvor {
namespace {

// A new password or insecure confirmation also counts as another account, so a container with old
// settings is not reused.
bool sameAccount(const WebDavEndpoint &a, const WebDavEndpoint &b)
{
    return a.folderURL == b.folderURL && a.user == b.user && a.password == b.password &&
           a.insecureConfirmed == b.insecureConfirmed;
}

} // namespace

// m_database is built before the mutex and cached server, which is fine because its constructor
// only stores the reference.
AccountCloudContainer::AccountCloudContainer(EndpointSource source, WebDavCloudContainerOptions options,
                                             std::unique_ptr<CloudContainer> signedOut)
    : m_source(std::move(source)), m_options(std::move(options)), m_signedOut(std::move(signedOut)), m_database(*this)
{
}

Result<std::shared_ptr<CloudContainer>, CloudError> AccountCloudContainer::current()
{
    // Asked before locking, so a slow source does not hold up other threads at the mutex.
    const std::optional<WebDavEndpoint> endpoint = m_source();
    QMutexLocker lock(&m_mutex);
    if (!endpoint) {
        m_endpoint.reset();
        m_server.reset();
        return m_signedOut;
    }
    if (!m_server || !m_endpoint || !sameAccount(*m_endpoint, *endpoint)) {
        WebDavCloudContainerOptions options = m_options;
        options.endpoint = *endpoint;
        Result<std::unique_ptr<WebDavCloudContainer>, CloudError> opened = WebDavCloudContainer::open(std::move(options));
        // The old endpoint and server stay as a pair on failure. The next call still sees a
        // different endpoint and tries to open it again.
        if (!opened)
            return Failure{opened.error()};
        m_server = std::move(opened).value();
        m_endpoint = endpoint;
    }
    return m_server;
}

Result<CloudAccountStatus, CloudError> AccountCloudContainer::accountStatus()
{
    // This local shared pointer keeps the container alive through the call, even if another thread
    // signs out and resets m_server meanwhile.
    Result<std::shared_ptr<CloudContainer>, CloudError> container = current();
    if (!container)
        return Failure{container.error()};
    return (*container)->accountStatus();
}

Result<CloudRecordID, CloudError> AccountCloudContainer::userRecordID()
{
    Result<std::shared_ptr<CloudContainer>, CloudError> container = current();
    if (!container)
        return Failure{container.error()};
    return (*container)->userRecordID();
}

// Returns the account-following container, not the one currently behind it, so a caller that keeps
// the reference still follows account changes.
CloudContainer &AccountCloudDatabase::container()
{
    return m_container;
}

// Declares a local and returns, so it must be the whole body of a method. The local holds the
// container until the database call has finished. Each use resolves the account afresh, so two
// successive calls may reach different servers.
#define TALVOR_FORWARD(call)                                                                                      \
    Result<std::shared_ptr<CloudContainer>, CloudError> current = m_container.current();                          \
    if (!current)                                                                                                  \
        return Failure{current.error()};                                                                           \
    return (*current)->privateCloudDatabase().call

Result<CloudRecordZone, CloudError> AccountCloudDatabase::fetchZone(const CloudZoneID &zoneID)
{
    TALVOR_FORWARD(fetchZone(zoneID));
}

Result<CloudRecordZone, CloudError> AccountCloudDatabase::saveZone(const CloudRecordZone &zone)
{
    TALVOR_FORWARD(saveZone(zone));
}

Result<void, CloudError> AccountCloudDatabase::deleteZone(const CloudZoneID &zoneID)
{
    TALVOR_FORWARD(deleteZone(zoneID));
}

Result<CloudRecord, CloudError> AccountCloudDatabase::fetchRecord(const CloudRecordID &recordID,
                                                                  const CloudDesiredKeys &desiredKeys)
{
    TALVOR_FORWARD(fetchRecord(recordID, desiredKeys));
}

Result<CloudModifyRecordsResult, CloudError>
AccountCloudDatabase::modifyRecords(const QList<CloudRecord> &recordsToSave, const QList<CloudRecordID> &recordIDsToDelete,
                                    CloudSavePolicy policy, bool atomically)
{
    TALVOR_FORWARD(modifyRecords(recordsToSave, recordIDsToDelete, policy, atomically));
}

Result<CloudZoneChangesPage, CloudError>
AccountCloudDatabase::fetchZoneChanges(const CloudZoneID &zoneID, const std::optional<CloudChangeToken> &since,
                                       const CloudDesiredKeys &desiredKeys, int resultsLimit)
{
    TALVOR_FORWARD(fetchZoneChanges(zoneID, since, desiredKeys, resultsLimit));
}

Result<CloudDatabaseChangesPage, CloudError>
AccountCloudDatabase::fetchDatabaseChanges(const std::optional<CloudChangeToken> &since)
{
    TALVOR_FORWARD(fetchDatabaseChanges(since));
}

Result<void, CloudError> AccountCloudDatabase::saveSubscription(const QString &subscriptionID)
{
    TALVOR_FORWARD(saveSubscription(subscriptionID));
}

#undef TALVOR_FORWARD

} // namespace talvor

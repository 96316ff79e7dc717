#pragma once

#include "core/Clock.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavCloudDatabase.h"

#include <QMutex>

#include <memory>

namespace talvor {

struct WebDavCloudContainerOptions {
    QString identifier;
    WebDavEndpoint endpoint;
    // Where fetched assets become files; empty for CloudAssetCache::defaultFolder().
    QString assetFolder;
    // Dates of the commits this computer writes; the wall clock when none.
    const Clock *clock = nullptr;
    WebDavDatabaseOptions database;
};

// A cloud container kept on a WebDAV server, under the folder of the account, in a folder of
// the container identifier. The account's user is named in a file there, made by the first
// computer that uses the folder, so that every computer signed in to it is the same user.
class WebDavCloudContainer final : public CloudContainer {
public:
    // How long a computer waits for the account file another one claimed to write, and how old
    // a claim whose file never came is before it is taken over.
    static constexpr int claimWaitMilliseconds = 5000;
    static constexpr qint64 staleClaimSeconds = 120;

    // Refuses an endpoint that is not https (http only to this computer or confirmed).
    static Result<std::unique_ptr<WebDavCloudContainer>, CloudError> open(WebDavCloudContainerOptions options);

    QString identifier() const override { return m_identifier; }
    // Available once the server answered for the account's user (read anew at every call);
    // the failure of the request otherwise (network, refused credentials), so that nothing
    // is taken for signed out.
    Result<CloudAccountStatus, CloudError> accountStatus() override;
    Result<CloudRecordID, CloudError> userRecordID() override;
    CloudDatabase &privateCloudDatabase() override { return m_database; }
    WebDavCloudDatabase &database() { return m_database; }

private:
    WebDavCloudContainer(WebDavCloudContainerOptions options, CloudAssetCache assets);
    Result<std::optional<QString>, CloudError> readUser();
    Result<QString, CloudError> createUser();
    Result<QString, CloudError> writeUser();
    // The user of the account file another computer claimed to write, once it is there; none
    // while the claim stays without a file.
    Result<std::optional<QString>, CloudError> waitForClaimedUser();
    Result<bool, CloudError> isClaimStale();

    const QString m_identifier;
    const WebDavClient m_client;
    const CloudAssetCache m_assets;
    WebDavLayout m_layout;
    const Clock &m_clock;
    WebDavCloudDatabase m_database;
    QMutex m_mutex;
    std::optional<QString> m_userRecordName;
};

} // namespace talvor

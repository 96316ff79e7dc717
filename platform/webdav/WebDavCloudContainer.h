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
    // How long this computer has seen a claim the server gives no date for; Clock::monotonic()
    // when none.
    const Clock *monotonicClock = nullptr;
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
    // How often the claim is tried when it went or was taken over meanwhile.
    static constexpr int claimRounds = 4;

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
    // Writes the file under the claim this computer holds, then takes the claim away.
    Result<QString, CloudError> writeClaimedUser();
    Result<QString, CloudError> writeUser();
    // The user of the account file another computer claimed to write, once it is there; none
    // while the claim stays without a file.
    Result<std::optional<QString>, CloudError> waitForClaimedUser();
    enum class TakeOver {
        // The claim's computer may still write the file.
        Young,
        // No claim is there any more.
        Gone,
        // This computer holds the stale claim now.
        Taken,
        // Another computer took it over a moment ago, or first.
        TakenByAnother,
    };
    Result<TakeOver, CloudError> takeOverStaleClaim();
    // Seconds since the claim (or the take-over of it) at `path` was made, by the server's date,
    // or since this computer first saw it where the server gives none.
    double claimAge(const QString &path, const QDateTime &lastModified);
    void forgetUndatedClaim();

    const QString m_identifier;
    const WebDavClient m_client;
    const CloudAssetCache m_assets;
    WebDavLayout m_layout;
    const Clock &m_clock;
    const Clock &m_monotonicClock;
    WebDavCloudDatabase m_database;
    QMutex m_mutex;
    std::optional<QString> m_userRecordName;
    // The claim without a date this computer saw, and when it first did.
    std::optional<std::pair<QString, Date>> m_undatedClaim;
};

} // namespace talvor

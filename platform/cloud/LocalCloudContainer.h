#pragma once

#include "core/Clock.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudFaultPlan.h"
#include "platform/cloud/LocalCloudDatabase.h"
#include "platform/cloud/LocalContainerFile.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace talvor {

class BundleInfo;

struct LocalCloudContainerOptions {
    QString identifier;
    // Where the container file lives; empty for the program's data folder (~/.local/share/Talvor).
    QString dataFolder;
    // Where fetched assets become files; empty for CloudAssetCache::defaultFolder().
    QString assetFolder;
    // Dates the server stamps on records; the wall clock when none.
    const Clock *clock = nullptr;
};

// A cloud container kept in one SQLite file per container identifier, "cloud-<identifier>.sqlite"
// in the data folder. Every object and program that opens the same file sees the same
// databases, as devices of one account see one server; the file also holds the account
// signed in on this machine, which a new file signs in under a new random user record name.
class LocalCloudContainer final : public CloudContainer {
public:
    // 1 to 200 ASCII letters, digits, ".", "-" and "_", beginning with a letter or digit.
    static bool isValidIdentifier(QStringView identifier);
    static QString filePath(const QString &dataFolder, const QString &identifier);

    static Result<std::unique_ptr<LocalCloudContainer>, CloudError> open(const LocalCloudContainerOptions &options);
    // The program's own container, named in its information dictionary; MissingEntitlement when
    // the dictionary does not grant the program the cloud.
    static Result<std::unique_ptr<LocalCloudContainer>, CloudError> openForBundle(const BundleInfo &bundle);

    QString identifier() const override { return m_identifier; }
    Result<CloudAccountStatus, CloudError> accountStatus() override;
    Result<CloudRecordID, CloudError> userRecordID() override;
    CloudDatabase &privateCloudDatabase() override { return m_database; }

    const QString &path() const { return m_file->path(); }

    // The account of this machine. Signing in as a user whose data the file holds brings that
    // data back; another user starts with an empty database.
    Result<void, CloudError> signIn(const QString &userRecordName);
    Result<void, CloudError> signOut();
    // NoAccount signs out; the other states keep the signed-in user, and Available needs one.
    Result<void, CloudError> setAccountStatus(CloudAccountStatus status);
    // Removes a zone as the user does in their account settings (UserDeletedZone from then on).
    Result<void, CloudError> purgeZone(const CloudZoneID &zoneID) { return m_database.purgeZone(zoneID); }

    // Faults the calls of this object give instead of running; other objects over the same
    // file are not affected.
    CloudFaultPlan &faults() { return m_faults; }

private:
    LocalCloudContainer(QString identifier, std::unique_ptr<LocalContainerFile> file, CloudAssetCache assets,
                        const Clock &clock);

    const QString m_identifier;
    std::unique_ptr<LocalContainerFile> m_file;
    CloudFaultPlan m_faults;
    const CloudAssetCache m_assets;
    LocalCloudDatabase m_database;
};

} // namespace talvor

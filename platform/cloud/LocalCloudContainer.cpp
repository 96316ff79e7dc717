/*
 * Opens a cloud container kept in a local SQLite file and manages which account is signed in to
 * it. `open` checks the identifier, prepares the asset folder, then opens the container file, and
 * hands all of them to the new object, whose `m_database` does the zone and record work. The
 * account calls run their queries in a lambda given to `m_file->read` or `m_file->write`, and the
 * writing ones update the `container` row with id 1. `accountStatus` and `userRecordID` ask
 * `m_faults` for a planned fault before they touch the file; signing in and out does not.
 */
#include "platform/cloud/LocalCloudContainer.h"

#include "platform/bundle/BundleInfo.h"

#include <QStandardPaths>

namespace talvor {

using Session = LocalContainerSession;

// The identifier becomes part of a file name, so a separator such as "/" must not pass.
// Punctuation is refused at index 0 only: "a.b-1" is valid, ".a" is not.
bool LocalCloudContainer::isValidIdentifier(QStringView identifier)
{
    if (identifier.isEmpty() || identifier.size() > 200)
        return false;
    for (qsizetype i = 0; i < identifier.size(); ++i) {
        const char16_t c = identifier[i].unicode();
        const bool alphanumeric = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alphanumeric && (i == 0 || (c != u'.' && c != u'-' && c != u'_')))
            return false;
    }
    return true;
}

// Joins the parts unchecked; `open` validates the identifier first. "/data" and "notes" give
// "/data/cloud-notes.sqlite".
QString LocalCloudContainer::filePath(const QString &dataFolder, const QString &identifier)
{
    return dataFolder + QStringLiteral("/cloud-") + identifier + QStringLiteral(".sqlite");
}

Result<std::unique_ptr<LocalCloudContainer>, CloudError>
LocalCloudContainer::open(const LocalCloudContainerOptions &options)
{
    if (!isValidIdentifier(options.identifier))
        return Failure{CloudError::make(CloudErrorCode::InvalidArguments,
                                        QStringLiteral("invalid container identifier \"%1\"").arg(options.identifier))};
    const QString folder = options.dataFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : options.dataFolder;
    // Comes before the container file, so that a folder that cannot be prepared ends the call with
    // no database file opened.
    Result<CloudAssetCache, FileError> assets =
        CloudAssetCache::open(options.assetFolder.isEmpty() ? CloudAssetCache::defaultFolder() : options.assetFolder);
    if (!assets)
        return Failure{
            CloudError::make(CloudErrorCode::InternalError,
                             QStringLiteral("cannot prepare the asset folder: %1").arg(assets.error().description))};
    Result<std::unique_ptr<LocalContainerFile>, CloudError> file =
        LocalContainerFile::open(filePath(folder, options.identifier), options.identifier);
    if (!file)
        return Failure{file.error()};
    const Clock &clock = options.clock ? *options.clock : Clock::system();
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<LocalCloudContainer>(
        new LocalCloudContainer(options.identifier, std::move(file).value(), std::move(assets).value(), clock));
}

Result<std::unique_ptr<LocalCloudContainer>, CloudError> LocalCloudContainer::openForBundle(const BundleInfo &bundle)
{
    if (!bundle.hasCloudEntitlements())
        return Failure{CloudError::make(CloudErrorCode::MissingEntitlement,
                                        QStringLiteral("the information dictionary grants no cloud container"))};
    LocalCloudContainerOptions options;
    // A bundle that grants the cloud but names no container passes an empty identifier on, and
    // `open` refuses it as InvalidArguments.
    options.identifier = bundle.cloudContainerIdentifier().value_or(QString());
    return open(options);
}

// `m_database` receives references to the other members. Members are initialised in the order of
// their declaration, so it must stay declared after `m_file`, `m_faults` and `m_assets`.
LocalCloudContainer::LocalCloudContainer(QString identifier, std::unique_ptr<LocalContainerFile> file,
                                         CloudAssetCache assets, const Clock &clock)
    : m_identifier(std::move(identifier)),
      m_file(std::move(file)),
      m_assets(std::move(assets)),
      m_database(*this, *m_file, m_faults, m_assets, clock)
{
}

// Gives the stored status as a value, whatever it is; `userRecordID` instead turns a status into
// an error through `cloudAccountError`.
Result<CloudAccountStatus, CloudError> LocalCloudContainer::accountStatus()
{
    if (std::optional<CloudError> fault = m_faults.take(CloudOperation::AccountStatus))
        return Failure{*fault};
    return m_file->read<CloudAccountStatus>(
        [](Session &session) -> Result<CloudAccountStatus, CloudError> { return session.account().status; });
}

Result<CloudRecordID, CloudError> LocalCloudContainer::userRecordID()
{
    if (std::optional<CloudError> fault = m_faults.take(CloudOperation::UserRecordID))
        return Failure{*fault};
    return m_file->read<CloudRecordID>([](Session &session) -> Result<CloudRecordID, CloudError> {
        const Session::Account account = session.account();
        if (std::optional<CloudError> error = cloudAccountError(account.status))
            return Failure{*error};
        return cloudUserRecordID(account.userRecordName);
    });
}

Result<void, CloudError> LocalCloudContainer::signIn(const QString &userRecordName)
{
    if (!isValidCloudRecordName(userRecordName))
        return Failure{CloudError::make(CloudErrorCode::InvalidArguments,
                                        QStringLiteral("invalid user record name \"%1\"").arg(userRecordName))};
    return m_file->write<void>([&](Session &session) -> Result<void, CloudError> {
        // OR IGNORE keeps the row of a user the file already knows, and with it the id that zones
        // and subscriptions refer to.
        session.query(QStringLiteral("INSERT OR IGNORE INTO users (record_name) VALUES (?1)"), {userRecordName}).run();
        session
            .query(QStringLiteral("UPDATE container SET account_status = ?1, "
                                  "account_user = (SELECT id FROM users WHERE record_name = ?2) WHERE id = 1"),
                   {qint64(CloudAccountStatus::Available), userRecordName})
            .run();
        return {};
    });
}

Result<void, CloudError> LocalCloudContainer::signOut()
{
    return setAccountStatus(CloudAccountStatus::NoAccount);
}

Result<void, CloudError> LocalCloudContainer::setAccountStatus(CloudAccountStatus status)
{
    return m_file->write<void>([status](Session &session) -> Result<void, CloudError> {
        // A missing user also results from a failed query, so `session.failed()` is asked before
        // the caller is blamed for the argument.
        if (status == CloudAccountStatus::Available && !session.account().userID) {
            if (session.failed())
                return {};
            return Failure{CloudError::make(CloudErrorCode::InvalidArguments, QStringLiteral("no user is signed in"))};
        }
        // Only NoAccount clears `account_user`. After it, Available is refused until `signIn` sets
        // a user again.
        const QString sql = status == CloudAccountStatus::NoAccount
            ? QStringLiteral("UPDATE container SET account_status = ?1, account_user = NULL WHERE id = 1")
            : QStringLiteral("UPDATE container SET account_status = ?1 WHERE id = 1");
        session.query(sql, {qint64(status)}).run();
        return {};
    });
}

} // namespace talvor

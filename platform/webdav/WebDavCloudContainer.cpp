#include "platform/webdav/WebDavCloudContainer.h"

#include "core/CanonicalJson.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/cloud/LocalUserIdentity.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace talvor {

Result<std::unique_ptr<WebDavCloudContainer>, CloudError> WebDavCloudContainer::open(WebDavCloudContainerOptions options)
{
    if (!LocalCloudContainer::isValidIdentifier(options.identifier))
        return Failure{CloudError::make(CloudErrorCode::InvalidArguments,
                                        QStringLiteral("invalid container identifier \"%1\"").arg(options.identifier))};
    if (const std::optional<WebDavEndpointProblem> problem = checkWebDavEndpoint(options.endpoint))
        return Failure{CloudError::make(CloudErrorCode::InvalidArguments,
                                        *problem == WebDavEndpointProblem::InsecureUnconfirmed
                                            ? QStringLiteral("plain http to another computer was not confirmed")
                                            : QStringLiteral("the server address is not an http or https address"))};
    Result<CloudAssetCache, FileError> assets =
        CloudAssetCache::open(options.assetFolder.isEmpty() ? CloudAssetCache::defaultFolder() : options.assetFolder);
    if (!assets)
        return Failure{CloudError::make(CloudErrorCode::InternalError,
                                        QStringLiteral("cannot prepare the asset folder: %1").arg(assets.error().description))};
    return std::unique_ptr<WebDavCloudContainer>(new WebDavCloudContainer(std::move(options), std::move(assets).value()));
}

WebDavCloudContainer::WebDavCloudContainer(WebDavCloudContainerOptions options, CloudAssetCache assets)
    : m_identifier(options.identifier),
      m_client(std::move(options.endpoint)),
      m_assets(std::move(assets)),
      m_layout(options.identifier),
      m_clock(options.clock ? *options.clock : Clock::system()),
      m_monotonicClock(options.monotonicClock ? *options.monotonicClock : Clock::monotonic()),
      m_database(*this, m_client, m_layout, m_assets, m_clock, options.database)
{
}

Result<CloudAccountStatus, CloudError> WebDavCloudContainer::accountStatus()
{
    // Read again each time: a folder emptied or replaced on the server is another account
    // from then on, which the sync engines take as a switch of accounts.
    Result<std::optional<QString>, CloudError> stored = readUser();
    if (!stored)
        return Failure{stored.error()};
    {
        QMutexLocker lock(&m_mutex);
        m_userRecordName = *stored;
    }
    Result<CloudRecordID, CloudError> user = userRecordID();
    if (!user)
        return Failure{user.error()};
    return CloudAccountStatus::Available;
}

Result<std::optional<QString>, CloudError> WebDavCloudContainer::readUser()
{
    Result<WebDavAnswer, WebDavTransportError> answer = m_client.send({"GET", m_layout.accountFile()});
    if (!answer)
        return Failure{answer.error().cloudError()};
    if (answer->status == 404)
        return std::optional<QString>();
    if (!answer->succeeded())
        return Failure{answer->cloudError(QStringLiteral("reading the account"))};
    const QJsonObject object = QJsonDocument::fromJson(answer->body).object();
    const QString name = object.value(u"userRecordName").toString();
    if (object.value(u"format").toString() != u"talvor.account" || object.value(u"version").toInteger() != 1 ||
        !isValidCloudRecordName(name))
        return Failure{CloudError::make(CloudErrorCode::ServiceUnavailable,
                                        QStringLiteral("the account file on the server does not read as Talvor wrote it"))};
    return std::optional<QString>(name);
}

Result<CloudRecordID, CloudError> WebDavCloudContainer::userRecordID()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_userRecordName)
            return cloudUserRecordID(*m_userRecordName);
    }
    // The requests run without the lock: two threads creating the account at once meet in the
    // claim, and both keep what the server holds.
    Result<std::optional<QString>, CloudError> stored = readUser();
    if (!stored)
        return Failure{stored.error()};
    QString name;
    if (*stored) {
        name = **stored;
    } else {
        Result<QString, CloudError> created = createUser();
        if (!created)
            return Failure{created.error()};
        name = *created;
    }
    QMutexLocker lock(&m_mutex);
    m_userRecordName = name;
    return cloudUserRecordID(name);
}

// Writing the file is claimed with a folder, as commit numbers are: a create-only write alone
// is not atomic on every server (Apache checks If-None-Match, then writes), and two computers
// writing at once could each read their own user back.
Result<QString, CloudError> WebDavCloudContainer::createUser()
{
    if (Result<void, CloudError> made = m_database.ensureContainerFolder(); !made)
        return Failure{made.error()};
    const QString claim = m_layout.accountClaimFolder();
    // Apache answers 403 to the one of two computers making the claim at the same moment that
    // loses; with no claim there any more, its maker is done or gave up, and the next round
    // reads the file or claims again. A second 403 with no claim there is a refusal.
    bool refusedBefore = false;
    // Another computer's take-over is waited for once: its computer writes the file straight
    // after making it.
    bool waitedForTakeOver = false;
    for (int round = 0; round < claimRounds; ++round) {
        if (round > 0) {
            Result<std::optional<QString>, CloudError> stored = readUser();
            if (!stored)
                return Failure{stored.error()};
            if (*stored)
                return **stored;
        }
        Result<WebDavAnswer, WebDavTransportError> claimed = m_client.send({"MKCOL", claim});
        if (!claimed)
            return Failure{claimed.error().cloudError()};
        if (claimed->succeeded())
            return writeClaimedUser();
        if (claimed->status == 403) {
            Result<WebDavAnswer, WebDavTransportError> there = m_client.send({"PROPFIND", claim, {{"Depth", "0"}}});
            if (!there)
                return Failure{there.error().cloudError()};
            if (there->status != 207) {
                if (refusedBefore)
                    return Failure{claimed->cloudError(QStringLiteral("claiming the account file"))};
                refusedBefore = true;
                continue;
            }
        } else if (claimed->status != 405) {
            return Failure{claimed->cloudError(QStringLiteral("claiming the account file"))};
        }
        // The claim is another computer's.
        Result<std::optional<QString>, CloudError> theirs = waitForClaimedUser();
        if (!theirs)
            return Failure{theirs.error()};
        if (*theirs) {
            forgetUndatedClaim();
            return **theirs;
        }
        // The claim stays and no file came: its computer stopped before writing, or is slow.
        Result<TakeOver, CloudError> takeOver = takeOverStaleClaim();
        if (!takeOver)
            return Failure{takeOver.error()};
        if (*takeOver == TakeOver::Taken)
            return writeClaimedUser();
        if (*takeOver == TakeOver::Young || (*takeOver == TakeOver::TakenByAnother && waitedForTakeOver))
            break;
        // The next round waits for the file of the computer that took it over; a claim gone is
        // free for the next round, and one made again later is another.
        if (*takeOver == TakeOver::TakenByAnother)
            waitedForTakeOver = true;
        else
            forgetUndatedClaim();
    }
    return Failure{CloudError::make(CloudErrorCode::ServiceUnavailable,
                                    QStringLiteral("another computer is setting up the account on the server"))};
}

Result<QString, CloudError> WebDavCloudContainer::writeClaimedUser()
{
    forgetUndatedClaim();
    Result<QString, CloudError> written = writeUser();
    // The claim goes, with any take-over inside it, whatever came of the write: a later try
    // claims anew.
    std::ignore = m_client.send({"DELETE", m_layout.accountClaimFolder()});
    return written;
}

Result<QString, CloudError> WebDavCloudContainer::writeUser()
{
    const QByteArray account =
        canonicalJson(QJsonObject{{QStringLiteral("format"), QStringLiteral("talvor.account")},
                                  {QStringLiteral("version"), 1},
                                  {QStringLiteral("userRecordName"), LocalUserIdentity::newUserRecordName()}});
    Result<WebDavAnswer, WebDavTransportError> created = m_client.send(
        {"PUT", m_layout.accountFile(), {{"If-None-Match", "*"}, {"Content-Type", "application/json"}}, account});
    if (!created)
        return Failure{created.error().cloudError()};
    if (!created->succeeded() && created->status != 412)
        return Failure{created->cloudError(QStringLiteral("creating the account"))};
    // Another computer may have made it before this claim: what the file says holds.
    Result<std::optional<QString>, CloudError> stored = readUser();
    if (!stored)
        return Failure{stored.error()};
    if (!*stored)
        return Failure{CloudError::make(CloudErrorCode::ServiceUnavailable,
                                        QStringLiteral("the account file written is not on the server"))};
    return **stored;
}

Result<std::optional<QString>, CloudError> WebDavCloudContainer::waitForClaimedUser()
{
    // The wait counts the requests' own time too, on a far server as on a near one.
    const QDeadlineTimer deadline(claimWaitMilliseconds);
    for (;;) {
        Result<std::optional<QString>, CloudError> stored = readUser();
        if (!stored || *stored || deadline.hasExpired())
            return stored;
        QThread::msleep(250);
    }
}

// A take-over is claimed as the claim is, by a numbered folder inside it that only one computer
// makes: deleting the stale claim and making it again would let a second computer that judged
// it stale at the same moment delete the first one's new claim, and both would write the file.
Result<WebDavCloudContainer::TakeOver, CloudError> WebDavCloudContainer::takeOverStaleClaim()
{
    const QString claim = m_layout.accountClaimFolder();
    // The claim's own date first: a take-over made inside it after this listing is then seen
    // in the next one.
    Result<QList<WebDavEntry>, CloudError> listed = m_client.list(m_layout.containerFolder());
    if (!listed)
        return Failure{listed.error()};
    const QString name = claim.section(u'/', -2, -2);
    const auto found = std::find_if(listed->cbegin(), listed->cend(), [&name](const WebDavEntry &entry) {
        return entry.collection && entry.name == name;
    });
    if (found == listed->cend())
        return TakeOver::Gone;
    Result<QList<WebDavEntry>, CloudError> inside = m_client.list(claim);
    if (!inside && inside.error().code == CloudErrorCode::UnknownItem)
        return TakeOver::Gone;
    if (!inside)
        return Failure{inside.error()};
    // The newest take-over counts; without one, the claim itself.
    qint64 newest = 0;
    QDateTime made = found->lastModified;
    for (const WebDavEntry &entry : *inside) {
        const std::optional<qint64> number = entry.collection ? WebDavLayout::numberOfFolder(entry.name) : std::nullopt;
        if (number && *number > newest) {
            newest = *number;
            made = entry.lastModified;
        }
    }
    const QString current = newest == 0 ? claim : claim + WebDavLayout::numberedFolder(newest) + u'/';
    if (claimAge(current, made) <= double(staleClaimSeconds))
        return newest == 0 ? TakeOver::Young : TakeOver::TakenByAnother;
    Result<WebDavAnswer, WebDavTransportError> taken =
        m_client.send({"MKCOL", claim + WebDavLayout::numberedFolder(newest + 1) + u'/'});
    if (!taken)
        return Failure{taken.error().cloudError()};
    if (taken->succeeded())
        return TakeOver::Taken;
    // 405 (or Apache's 403 to the loser at the same moment): another computer's came first.
    if (taken->status == 405 || taken->status == 403)
        return TakeOver::TakenByAnother;
    // The claim went meanwhile.
    if (taken->status == 409)
        return TakeOver::Gone;
    return Failure{taken->cloudError(QStringLiteral("taking over the account claim"))};
}

double WebDavCloudContainer::claimAge(const QString &path, const QDateTime &lastModified)
{
    if (lastModified.isValid())
        return m_clock.now().secondsSince(Date::fromDateTime(lastModified));
    // Counted on this computer's clock that never jumps, from its first sighting: the claim of a
    // computer that stopped goes after the same time on a server that dates no folders.
    const Date now = m_monotonicClock.now();
    QMutexLocker lock(&m_mutex);
    if (!m_undatedClaim || m_undatedClaim->first != path)
        m_undatedClaim = std::pair{path, now};
    return now.secondsSince(m_undatedClaim->second);
}

void WebDavCloudContainer::forgetUndatedClaim()
{
    QMutexLocker lock(&m_mutex);
    m_undatedClaim.reset();
}

} // namespace talvor

#include "platform/webdav/WebDavCloudContainer.h"

#include "core/CanonicalJson.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/cloud/LocalUserIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>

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
      m_database(*this, m_client, m_layout, m_assets, options.clock ? *options.clock : Clock::system(),
                 options.database)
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
    // create-only write, and both keep what the server holds.
    Result<std::optional<QString>, CloudError> stored = readUser();
    if (!stored)
        return Failure{stored.error()};
    if (!*stored) {
        if (Result<void, CloudError> made = m_database.ensureContainerFolder(); !made)
            return Failure{made.error()};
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
        // Whoever created the file first, what it says holds.
        stored = readUser();
        if (!stored)
            return Failure{stored.error()};
        if (!*stored)
            return Failure{CloudError::make(CloudErrorCode::ServiceUnavailable,
                                            QStringLiteral("the account file written is not on the server"))};
    }
    QMutexLocker lock(&m_mutex);
    m_userRecordName = **stored;
    return cloudUserRecordID(*m_userRecordName);
}

} // namespace talvor

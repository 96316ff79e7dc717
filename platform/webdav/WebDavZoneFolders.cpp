/*
 * Creates, finds and deletes zones on the server, and tests whether the server refuses to create
 * what already exists. Callers first turn a zone ID into a folder name, which the other zone
 * methods take. The zone file names the current incarnation, a folder with its own UUID for
 * commits, snapshots and assets, so a zone begins when that file is written and ends when it is
 * deleted. Folders found or made and the outcome of the test are remembered, so each costs
 * requests only once.
 */
#include "platform/webdav/WebDavZoneFolders.h"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/webdav/WebDavRequests.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvor {
namespace {

using webdav::damaged;
using webdav::invalid;

// incarnationOf() checks all four values, so a change here must be matched there.
QByteArray zoneFileBytes(const QString &zoneName, const QString &incarnation)
{
    return canonicalJson(QJsonObject{{QStringLiteral("format"), QStringLiteral("talvor.zone")},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("name"), zoneName},
                                     {QStringLiteral("incarnation"), incarnation}});
}

// Bytes that are not JSON need no case of their own: they parse to an empty object, whose missing
// format fails the comparison. The name must match too, so a file written for another zone is
// refused, as is an incarnation with capital letters.
std::optional<QString> incarnationOf(const QByteArray &bytes, const QString &zoneName)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QString incarnation = object.value(u"incarnation").toString();
    if (object.value(u"format").toString() != u"talvor.zone" || object.value(u"version").toInteger() != 1 ||
        object.value(u"name").toString() != zoneName || !isUuidText(incarnation) || incarnation != incarnation.toLower())
        return std::nullopt;
    return incarnation;
}

} // namespace

WebDavZoneFolders::WebDavZoneFolders(CloudContainer &container, const WebDavClient &client, const WebDavLayout &layout)
    : m_container(container),
      m_client(client),
      m_layout(layout)
{
}

Result<QString, CloudError> WebDavZoneFolders::zoneFolder(const CloudZoneID &zoneID) const
{
    if (!isValidCloudZoneName(zoneID.zoneName))
        return Failure{invalid(QStringLiteral("invalid zone name \"%1\"").arg(zoneID.zoneName))};
    // The container is asked for the user only when the zone names an owner explicitly. The
    // current user's own record name is accepted and leads to the same folder as the default
    // owner.
    if (zoneID.ownerName != CloudZoneID::defaultOwnerName()) {
        Result<CloudRecordID, CloudError> user = m_container.userRecordID();
        if (!user)
            return Failure{user.error()};
        if (zoneID.ownerName != user->recordName)
            return Failure{invalid(QStringLiteral("the zone \"%1\" belongs to another user").arg(zoneID.zoneName))};
    }
    const std::optional<QString> folder = WebDavLayout::zoneFolder(zoneID.zoneName);
    if (!folder)
        return Failure{invalid(QStringLiteral("the zone name \"%1\" is too long").arg(zoneID.zoneName))};
    return *folder;
}

// The kinds of failure matter to createZone(): only a 404 gives ZoneNotFound and lets it go on. A
// zone file that does not parse gives another code, so it is not taken for a missing zone.
Result<QString, CloudError> WebDavZoneFolders::incarnation(const QString &folder, const CloudZoneID &zoneID) const
{
    Result<WebDavAnswer, WebDavTransportError> answer = m_client.send({"GET", m_layout.zoneFile(folder)});
    if (!answer)
        return Failure{answer.error().cloudError()};
    if (answer->status == 404)
        return Failure{CloudError::make(CloudErrorCode::ZoneNotFound, QStringLiteral("zone \"%1\"").arg(zoneID.zoneName))};
    if (!answer->succeeded())
        return Failure{answer->cloudError(QStringLiteral("the zone \"%1\"").arg(zoneID.zoneName))};
    const std::optional<QString> incarnation = incarnationOf(answer->body, zoneID.zoneName);
    if (!incarnation)
        return Failure{damaged(QStringLiteral("the zone file of \"%1\"").arg(zoneID.zoneName))};
    return *incarnation;
}

// Makes one level only, so the folder above must exist already. A path is remembered only after
// the server has confirmed it, and a failed call is tried afresh next time.
Result<void, CloudError> WebDavZoneFolders::ensureFolder(const QString &path)
{
    if (m_folders.contains(path))
        return {};
    Result<WebDavAnswer, WebDavTransportError> answer = m_client.send({"MKCOL", path});
    if (!answer)
        return Failure{answer.error().cloudError()};
    // 405: the folder is there already. Another computer making it at the same moment may
    // get the server to say something else (Apache answers 403): a folder there now is fine.
    if (!answer->succeeded() && answer->status != 405 && answer->status != 409) {
        // Depth 0 asks about the folder itself and not its contents. If this question fails too,
        // the first answer stands and is the one reported.
        Result<WebDavAnswer, WebDavTransportError> there = m_client.send({"PROPFIND", path, {{"Depth", "0"}}});
        if (there && there->status == 207)
            answer = there;
    }
    if (!answer->succeeded() && answer->status != 405) {
        if (answer->status == 409)
            return Failure{CloudError::make(CloudErrorCode::ZoneNotFound,
                                            QStringLiteral("the folder above %1 does not exist").arg(path))};
        return Failure{answer->cloudError(QStringLiteral("creating the folder %1").arg(path))};
    }
    m_folders.insert(path);
    return {};
}

// The remembered outcome has three states: unset until a test has finished, then true or false. A
// transport failure or an unexpected status leaves it unset, so the next call tests again; false
// is final for this object and fails without another request.
Result<void, CloudError> WebDavZoneFolders::checkConditionalWrites()
{
    if (m_conditionalWritesHonoured) {
        if (*m_conditionalWritesHonoured)
            return {};
    } else {
        if (Result<void, CloudError> made = ensureFolder(m_layout.probeFolder()); !made)
            return made;
        // A new random name keeps probes of several computers apart and makes sure the first write
        // meets no older file.
        const QString probe = m_layout.probeFolder() + newUuidText().toLower() + QStringLiteral(".txt");
        const WebDavRequest create{"PUT", probe, {{"If-None-Match", "*"}}, QByteArrayLiteral("probe")};
        Result<WebDavAnswer, WebDavTransportError> first = m_client.send(create);
        if (!first)
            return Failure{first.error().cloudError()};
        if (!first->succeeded())
            return Failure{first->cloudError(QStringLiteral("writing a probe file"))};
        Result<WebDavAnswer, WebDavTransportError> second = m_client.send(create);
        // A folder made twice: the second must fail, as commit numbers are claimed that way.
        const QString folder = m_layout.probeFolder() + newUuidText().toLower() + u'/';
        Result<WebDavAnswer, WebDavTransportError> made = m_client.send({"MKCOL", folder});
        Result<WebDavAnswer, WebDavTransportError> madeAgain = m_client.send({"MKCOL", folder});
        // What the probe leaves is removed whatever came of it.
        std::ignore = m_client.sendAll({{"DELETE", probe}, {"DELETE", folder}});
        for (const auto *answer : {&second, &made, &madeAgain}) {
            if (!*answer)
                return Failure{answer->error().cloudError()};
        }
        // A second write that succeeds is a valid finding, namely that the header is ignored, and
        // is recorded below as false. Other statuses tell nothing about it and are returned as
        // errors.
        if (second->status != 412 && !second->succeeded())
            return Failure{second->cloudError(QStringLiteral("writing a probe file again"))};
        if (!made->succeeded())
            return Failure{made->cloudError(QStringLiteral("making a probe folder"))};
        // Both must hold: 412 with 405 gives true, while 201 with 405 gives false.
        m_conditionalWritesHonoured = second->status == 412 && madeAgain->status == 405;
    }
    if (*m_conditionalWritesHonoured)
        return {};
    return Failure{CloudError::make(
        CloudErrorCode::ServiceUnavailable,
        QStringLiteral("the server ignores conditional writes (If-None-Match, or MKCOL of a folder that exists), so "
                       "two computers could overwrite each other's changes; nothing is written to it"))};
}

// A zone that exists already counts as success, so a repeated call changes nothing.
Result<void, CloudError> WebDavZoneFolders::createZone(const QString &folder, const CloudZoneID &zoneID)
{
    Result<QString, CloudError> existing = incarnation(folder, zoneID);
    if (existing)
        return {};
    if (existing.error().code != CloudErrorCode::ZoneNotFound)
        return Failure{existing.error()};
    // Outer folders come before inner ones, because MKCOL does not create missing parents.
    for (const QString &path : {QString(), m_layout.containerFolder(), m_layout.zonesFolder(), m_layout.zoneFolderPath(folder)}) {
        if (Result<void, CloudError> made = ensureFolder(path); !made)
            return Failure{made.error()};
    }
    if (Result<void, CloudError> checked = checkConditionalWrites(); !checked)
        return Failure{checked.error()};
    const QString ours = newUuidText().toLower();
    for (const QString &path : {m_layout.incarnationFolder(folder, ours), m_layout.commitsFolder(folder, ours),
                                m_layout.snapshotsFolder(folder, ours), m_layout.assetsFolder(folder, ours)}) {
        if (Result<void, CloudError> made = ensureFolder(path); !made)
            return Failure{made.error()};
    }
    // The zone file is written last, so nobody finds a zone whose folders are still being made.
    // The condition lets only one of several computers create it, and the 412 the others get is
    // not a failure.
    Result<WebDavAnswer, WebDavTransportError> created = m_client.send(
        {"PUT", m_layout.zoneFile(folder), {{"If-None-Match", "*"}, {"Content-Type", "application/json"}},
         zoneFileBytes(zoneID.zoneName, ours)});
    if (!created)
        return Failure{created.error().cloudError()};
    if (!created->succeeded() && created->status != 412)
        return Failure{created->cloudError(QStringLiteral("creating the zone \"%1\"").arg(zoneID.zoneName))};
    // Another computer may have created the zone at the same moment: the file on the server holds.
    Result<QString, CloudError> kept = incarnation(folder, zoneID);
    if (!kept)
        return Failure{kept.error()};
    // Another computer's incarnation won, so the folders made here are named by no zone file and
    // are removed.
    if (*kept != ours)
        std::ignore = m_client.send({"DELETE", m_layout.incarnationFolder(folder, ours)});
    return {};
}

Result<void, CloudError> WebDavZoneFolders::deleteZone(const QString &folder, const QString &current,
                                                       const CloudZoneID &zoneID)
{
    // The zone file goes first: from then on the zone is gone for every reader, whatever is left.
    Result<WebDavAnswer, WebDavTransportError> removed = m_client.send({"DELETE", m_layout.zoneFile(folder)});
    if (!removed)
        return Failure{removed.error().cloudError()};
    if (!removed->succeeded() && removed->status != 404)
        return Failure{removed->cloudError(QStringLiteral("deleting the zone \"%1\"").arg(zoneID.zoneName))};
    // A failure here is ignored: no zone file points to these leftovers, and a zone created later
    // under the same name gets a new UUID and so does not see them.
    std::ignore = m_client.send({"DELETE", m_layout.incarnationFolder(folder, current)});
    return {};
}

} // namespace talvor

/*
 * Turns a sync engine's state into JSON and back, refusing unknown keys, wrong types and repeated
 * entries on the way in. Writing fills one object from the state's members. Reading takes the same
 * keys in a fixed order through a Decoder, which holds on to the first error while later steps
 * carry on with empty values. Errors are therefore looked at before a value is judged, and once
 * more at the end.
 */
#include "platform/cloud/CloudSyncStateSerialization.h"

#include "core/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace talvor {
namespace {

// Written by toJson and the one value fromJson accepts, so raising it makes states kept earlier
// unreadable.
constexpr int stateFormatVersion = 1;

// These names are the stored format: writer and reader share them, so renaming one makes fromJson
// refuse states that hold the old name.
const QString versionKey = QStringLiteral("formatVersion");
const QString userKey = QStringLiteral("user");
const QString databaseTokenKey = QStringLiteral("databaseToken");
const QString zoneTokensKey = QStringLiteral("zoneTokens");
const QString zonesToFetchKey = QStringLiteral("zonesToFetch");
const QString pendingKey = QStringLiteral("pending");
const QString subscriptionKey = QStringLiteral("subscription");
const QString zoneKey = QStringLiteral("zone");
const QString ownerKey = QStringLiteral("owner");
const QString tokenKey = QStringLiteral("token");
const QString recordKey = QStringLiteral("record");
const QString kindKey = QStringLiteral("kind");
const QString saveKind = QStringLiteral("save");
const QString deleteKind = QStringLiteral("delete");

QJsonObject zoneObject(const CloudZoneID &zone)
{
    return QJsonObject{{zoneKey, zone.zoneName}, {ownerKey, zone.ownerName}};
}

QString tokenText(const CloudChangeToken &token)
{
    return QString::fromLatin1(token.bytes.toBase64());
}

// Reads one JSON object with exactly the keys `required` plus any of `optional`; records the
// first problem and gives up after it.
class Decoder {
public:
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // Keeps the first reason, since later ones may be just its consequence, such as an empty name
    // after a wrong type. Returns false so that a check can fail and return in one statement.
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    // Looks both ways: for a required key that is absent and for a present key that neither list
    // names. Once it passes, required keys can be read without asking whether they exist; optional
    // ones still need contains.
    bool hasKeys(const QJsonObject &object, const QStringList &required, const QStringList &optional = {})
    {
        for (const QString &key : required) {
            if (!object.contains(key))
                return fail(QStringLiteral("missing \"%1\"").arg(key));
        }
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            if (!required.contains(member.key()) && !optional.contains(member.key()))
                return fail(QStringLiteral("unknown key \"%1\"").arg(member.key()));
        }
        return true;
    }

    // Gives empty text for a wrong type, so the caller must look at failed() before relying on the
    // result.
    QString string(const QJsonValue &value, const QString &what)
    {
        if (!value.isString())
            fail(QStringLiteral("%1 is not text").arg(what));
        return value.toString();
    }

    QJsonArray array(const QJsonValue &value, const QString &what)
    {
        if (!value.isArray())
            fail(QStringLiteral("%1 is not a list").arg(what));
        return value.toArray();
    }

    QJsonObject object(const QJsonValue &value, const QString &what)
    {
        if (!value.isObject())
            fail(QStringLiteral("%1 is not an object").arg(what));
        return value.toObject();
    }

    CloudChangeToken token(const QJsonValue &value)
    {
        const QByteArray text = string(value, tokenKey).toLatin1();
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        // Empty text decodes without an error, to no bytes, so emptiness needs its own test.
        if (!decoded || decoded.decoded.isEmpty())
            fail(QStringLiteral("invalid token"));
        return CloudChangeToken{decoded.decoded};
    }

    CloudZoneID zone(const QJsonObject &object)
    {
        CloudZoneID zone{string(object.value(zoneKey), zoneKey), string(object.value(ownerKey), ownerKey)};
        if (!failed() && (!isValidCloudZoneName(zone.zoneName) || !isValidCloudOwnerName(zone.ownerName)))
            fail(QStringLiteral("invalid zone \"%1\"").arg(zone.zoneName));
        return zone;
    }

private:
    QString m_error;
};

} // namespace

// Unset optionals get no key rather than null, which fromJson would refuse as not text. The three
// lists are written even when empty, because fromJson requires their keys.
QByteArray CloudSyncStateSerialization::toJson() const
{
    QJsonObject object{{versionKey, stateFormatVersion}};
    if (userRecordName)
        object.insert(userKey, *userRecordName);
    if (databaseChangeToken)
        object.insert(databaseTokenKey, tokenText(*databaseChangeToken));
    QJsonArray zoneTokens;
    for (auto token = zoneChangeTokens.constBegin(); token != zoneChangeTokens.constEnd(); ++token) {
        QJsonObject entry = zoneObject(token.key());
        entry.insert(tokenKey, tokenText(token.value()));
        zoneTokens.append(entry);
    }
    object.insert(zoneTokensKey, zoneTokens);
    // Goes out in the order it has. fromJson demands strictly ascending zones, so whoever fills
    // zonesToFetch must keep it sorted for the state to be read back.
    QJsonArray zones;
    for (const CloudZoneID &zone : zonesToFetch)
        zones.append(zoneObject(zone));
    object.insert(zonesToFetchKey, zones);
    QJsonArray pending;
    for (const CloudPendingRecordZoneChange &change : pendingRecordZoneChanges) {
        QJsonObject entry = zoneObject(change.recordID.zoneID);
        entry.insert(recordKey, change.recordID.recordName);
        entry.insert(kindKey, change.kind == CloudPendingRecordZoneChange::Kind::SaveRecord ? saveKind : deleteKind);
        pending.append(entry);
    }
    object.insert(pendingKey, pending);
    if (savedSubscriptionID)
        object.insert(subscriptionKey, *savedSubscriptionID);
    return canonicalJson(object);
}

Result<CloudSyncStateSerialization, CloudDecodingError> CloudSyncStateSerialization::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Failure{CloudDecodingError{CloudDecodingError::Subject::SyncState, QStringLiteral("not a JSON object")}};
    const QJsonObject object = document.object();
    Decoder decoder;
    CloudSyncStateSerialization state;
    decoder.hasKeys(object, {versionKey, zoneTokensKey, zonesToFetchKey, pendingKey},
                    {userKey, databaseTokenKey, subscriptionKey});
    const QJsonValue version = object.value(versionKey);
    // Compared as a double so that a fraction is not cut off: 1 and 1.0 pass, 1.5 fails.
    if (!decoder.failed() && (!version.isDouble() || version.toDouble() != stateFormatVersion))
        decoder.fail(QStringLiteral("unknown format version"));
    if (!decoder.failed() && object.contains(userKey)) {
        state.userRecordName = decoder.string(object.value(userKey), userKey);
        if (!decoder.failed() && !isValidCloudRecordName(*state.userRecordName))
            decoder.fail(QStringLiteral("invalid user"));
    }
    if (!decoder.failed() && object.contains(databaseTokenKey))
        state.databaseChangeToken = decoder.token(object.value(databaseTokenKey));
    if (!decoder.failed() && object.contains(subscriptionKey)) {
        state.savedSubscriptionID = decoder.string(object.value(subscriptionKey), subscriptionKey);
        if (!decoder.failed() && !isValidCloudRecordName(*state.savedSubscriptionID))
            decoder.fail(QStringLiteral("invalid subscription"));
    }
    // This loop and the next two may be entered after a failure; the check at the top of a pass
    // then leaves before the entry's keys are read. It also stops the pass that follows a failed
    // one.
    for (const QJsonValue &value : decoder.array(object.value(zoneTokensKey), zoneTokensKey)) {
        const QJsonObject entry = decoder.object(value, zoneTokensKey);
        if (decoder.failed() || !decoder.hasKeys(entry, {zoneKey, ownerKey, tokenKey}))
            break;
        const CloudZoneID zone = decoder.zone(entry);
        const CloudChangeToken token = decoder.token(entry.value(tokenKey));
        // Has to come before the insert, which would silently replace the first token of a zone
        // listed twice.
        if (!decoder.failed() && state.zoneChangeTokens.contains(zone))
            decoder.fail(QStringLiteral("two tokens of the zone \"%1\"").arg(zone.zoneName));
        state.zoneChangeTokens.insert(zone, token);
    }
    for (const QJsonValue &value : decoder.array(object.value(zonesToFetchKey), zonesToFetchKey)) {
        const QJsonObject entry = decoder.object(value, zonesToFetchKey);
        if (decoder.failed() || !decoder.hasKeys(entry, {zoneKey, ownerKey}))
            break;
        const CloudZoneID zone = decoder.zone(entry);
        // Comparing with the last zone alone is enough, as those before it already ascend. For
        // zones A, C, B the third fails because C < B is false; for A, A the second fails because
        // A < A is false.
        if (!decoder.failed() && !state.zonesToFetch.isEmpty() && !(state.zonesToFetch.last() < zone))
            decoder.fail(QStringLiteral("zones to fetch out of order or repeated"));
        state.zonesToFetch.append(zone);
    }
    QSet<CloudPendingRecordZoneChange> seen;
    for (const QJsonValue &value : decoder.array(object.value(pendingKey), pendingKey)) {
        const QJsonObject entry = decoder.object(value, pendingKey);
        if (decoder.failed() || !decoder.hasKeys(entry, {zoneKey, ownerKey, recordKey, kindKey}))
            break;
        CloudPendingRecordZoneChange change;
        change.recordID = CloudRecordID{decoder.string(entry.value(recordKey), recordKey), decoder.zone(entry)};
        const QString kind = decoder.string(entry.value(kindKey), kindKey);
        // Nothing is assigned for "save": reading it back relies on SaveRecord being the kind a
        // new change starts with.
        if (kind == deleteKind)
            change.kind = CloudPendingRecordZoneChange::Kind::DeleteRecord;
        else if (kind != saveKind)
            decoder.fail(QStringLiteral("unknown change kind \"%1\"").arg(kind));
        if (!decoder.failed() && !isValidCloudRecordName(change.recordID.recordName))
            decoder.fail(QStringLiteral("invalid record name"));
        if (!decoder.failed() && seen.contains(change))
            decoder.fail(QStringLiteral("a pending change listed twice"));
        seen.insert(change);
        state.pendingRecordZoneChanges.append(change);
    }
    // The exit for whatever the decoder recorded above, so a state filled only in part never
    // reaches the caller.
    if (decoder.failed())
        return Failure{CloudDecodingError{CloudDecodingError::Subject::SyncState, decoder.error()}};
    return state;
}

} // namespace talvor

/*
 * Turns commits and snapshots into JSON bytes and back, and folds commits into the state of a
 * zone. Both documents share one header check and one tagged form for field values, and one
 * unacceptable item rejects the whole document. apply() and skip() move the head forward only, so
 * commits must be given in rising order. A state read by fromSnapshot() stands at the snapshot's
 * number, and later commits are applied on top of it as if the earlier ones had been replayed.
 */
#include "platform/webdav/WebDavZoneState.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "core/UuidText.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/webdav/WebDavLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace talvor {
namespace {

// Written into commits and snapshots alike, and the sole version documentObject() accepts:
// changing it makes the files already on a server unreadable here.
constexpr int formatVersion = 1;

// Tags each value with its kind, so that the text "5" and the number 5 stay apart: ["s","5"] and
// ["i",5]. An asset becomes ["a",digest,size].
QJsonObject encodedFields(const WebDavFields &fields)
{
    QJsonObject object;
    for (auto field = fields.constBegin(); field != fields.constEnd(); ++field) {
        if (const QString *text = std::get_if<QString>(&field.value()))
            object.insert(field.key(), QJsonArray{QStringLiteral("s"), *text});
        else if (const qint64 *integer = std::get_if<qint64>(&field.value()))
            object.insert(field.key(), QJsonArray{QStringLiteral("i"), *integer});
        else {
            // The last alternative of the variant, so std::get can't throw here.
            const auto &asset = std::get<WebDavAssetReference>(field.value());
            object.insert(field.key(), QJsonArray{QStringLiteral("a"), asset.digest, asset.size});
        }
    }
    return object;
}

// JSON has a single number type, but Qt keeps a whole number that fits as a 64-bit integer and
// shows that in the variant. 5 passes; 5.5 and 1e300 don't.
bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// The reverse of encodedFields(), all or nothing: an unknown tag, a wrong length or a bad key
// gives none, not a record with a field left out. An empty object is a valid, empty set of fields.
std::optional<WebDavFields> decodedFields(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    WebDavFields fields;
    const QJsonObject object = value.toObject();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (!isValidCloudFieldKey(member.key()))
            return std::nullopt;
        // A value that is no array turns into an empty one here, has no tag and ends in the last
        // branch.
        const QJsonArray field = member.value().toArray();
        const QString tag = field.at(0).toString();
        if (tag == u"s" && field.size() == 2 && field.at(1).isString())
            fields.insert(member.key(), field.at(1).toString());
        else if (tag == u"i" && field.size() == 2 && isInteger(field.at(1)))
            fields.insert(member.key(), field.at(1).toInteger());
        else if (tag == u"a" && field.size() == 3 && isSha256Hex(field.at(1).toString()) &&
                 isInteger(field.at(2)) && field.at(2).toInteger() >= 0)
            fields.insert(member.key(), WebDavAssetReference{field.at(1).toString(), field.at(2).toInteger()});
        else
            return std::nullopt;
    }
    return fields;
}

// The number inside must equal the one the caller asked for, so a file lying under another
// number's name is refused. Bytes cut off in the middle fail to parse, and a missing version reads
// as -1, which doesn't match.
std::optional<QJsonObject> documentObject(const QByteArray &bytes, QStringView format, qint64 number)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(u"format").toString() != format || object.value(u"version").toInteger(-1) != formatVersion ||
        !isInteger(object.value(u"number")) || object.value(u"number").toInteger() != number)
        return std::nullopt;
    return object;
}

// Dates may be whole or fractional, so isInteger() would be too strict. A missing member is no
// number and fails.
bool isFiniteNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

} // namespace

// The number in base 36, then the first eight characters of the id: commit 1295 with an id
// starting 3F2A9C01 gives "zz-3f2a9c01". The id part tells apart two writers' commits of the same
// number.
QString WebDavCommit::changeTag() const
{
    return QString::number(number, 36) + u'-' + id.left(8).toLower();
}

// Saves and deletions keep their list order, which must survive: apply() derives each item's place
// from its position.
QByteArray WebDavCommit::encoded() const
{
    QJsonArray savedRecords;
    for (const Save &save : saves)
        savedRecords.append(QJsonObject{{QStringLiteral("name"), save.name},
                                        {QStringLiteral("type"), save.type},
                                        {QStringLiteral("fields"), encodedFields(save.fields)}});
    QJsonArray deletedRecords;
    for (const Deletion &deletion : deletions)
        deletedRecords.append(
            QJsonObject{{QStringLiteral("name"), deletion.name}, {QStringLiteral("type"), deletion.type}});
    return canonicalJson(QJsonObject{{QStringLiteral("format"), QStringLiteral("talvor.commit")},
                                     {QStringLiteral("version"), formatVersion},
                                     {QStringLiteral("number"), number},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("date"), date},
                                     {QStringLiteral("saves"), savedRecords},
                                     {QStringLiteral("deletions"), deletedRecords}});
}

std::optional<WebDavCommit> WebDavCommit::decode(const QByteArray &bytes, qint64 number)
{
    const std::optional<QJsonObject> object = documentObject(bytes, u"talvor.commit", number);
    if (!object || !isUuidText(object->value(u"id").toString()) || !isFiniteNumber(object->value(u"date")))
        return std::nullopt;
    WebDavCommit commit;
    commit.number = number;
    commit.id = object->value(u"id").toString();
    commit.date = object->value(u"date").toDouble();
    const QJsonArray saves = object->value(u"saves").toArray();
    const QJsonArray deletions = object->value(u"deletions").toArray();
    // An index of 1024 would run into the next commit: item 1024 of commit 7 would get 7 * 1024 +
    // 1024 = 8192, the place of item 0 of commit 8.
    if (saves.size() + deletions.size() >= WebDavZoneState::placesPerCommit)
        return std::nullopt;
    for (const QJsonValue &value : saves) {
        const QJsonObject save = value.toObject();
        const QString name = save.value(u"name").toString();
        const QString type = save.value(u"type").toString();
        std::optional<WebDavFields> fields = decodedFields(save.value(u"fields"));
        // One bad save voids the commit; the zone reader then waits for it or skips it as a whole,
        // so no batch is applied in part.
        if (!isValidCloudRecordName(name) || !isValidCloudRecordType(type) || !fields)
            return std::nullopt;
        commit.saves.append(Save{name, type, std::move(*fields)});
    }
    for (const QJsonValue &value : deletions) {
        const QJsonObject deletion = value.toObject();
        const QString name = deletion.value(u"name").toString();
        const QString type = deletion.value(u"type").toString();
        if (!isValidCloudRecordName(name) || !isValidCloudRecordType(type))
            return std::nullopt;
        commit.deletions.append(Deletion{name, type});
    }
    return commit;
}

// Saves take their places first, deletions go on counting. Commit 7 saving A and B and deleting C
// gives them 7168, 7169 and 7170.
void WebDavZoneState::apply(const WebDavCommit &commit)
{
    if (commit.number <= m_head)
        return;
    m_head = commit.number;
    const QString tag = commit.changeTag();
    qsizetype index = 0;
    for (const WebDavCommit::Save &save : commit.saves) {
        WebDavRecordState &record = m_records[save.name];
        // An empty tag marks a record that the lookup has just made. A record saved again keeps
        // its creation date; one deleted in between counts as new.
        if (record.changeTag.isEmpty())
            record.created = commit.date;
        record.type = save.type;
        record.changeTag = tag;
        record.modified = commit.date;
        record.sequence = sequence(commit.number, index++);
        // Replaces the fields instead of merging them, so a key missing from the save is gone from
        // the record.
        record.fields = save.fields;
        // A name is either live or deleted, not both; fromSnapshot() refuses a snapshot that
        // breaks this.
        m_tombstones.remove(save.name);
    }
    for (const WebDavCommit::Deletion &deletion : commit.deletions) {
        // Counted even if there is nothing to delete, so that places depend on the commit alone
        // and not on the state it meets.
        const qint64 place = sequence(commit.number, index++);
        // Deleting an unknown name leaves no tombstone, and deleting a name twice keeps the first
        // tombstone and its place.
        if (m_records.remove(deletion.name) > 0)
            m_tombstones.insert(deletion.name, WebDavTombstone{deletion.type, place});
    }
}

// Uses up the number without touching the records; a number at or below the head has no effect.
void WebDavZoneState::skip(qint64 number)
{
    m_head = std::max(m_head, number);
}

// Tombstones are written too, so that a reader starting from the snapshot still learns what was
// deleted. Both arrays follow the hash's unspecified order, which carries no meaning.
QByteArray WebDavZoneState::snapshot() const
{
    QJsonArray records;
    for (auto record = m_records.constBegin(); record != m_records.constEnd(); ++record) {
        records.append(QJsonObject{{QStringLiteral("name"), record.key()},
                                   {QStringLiteral("type"), record->type},
                                   {QStringLiteral("tag"), record->changeTag},
                                   {QStringLiteral("created"), record->created},
                                   {QStringLiteral("modified"), record->modified},
                                   {QStringLiteral("sequence"), record->sequence},
                                   {QStringLiteral("fields"), encodedFields(record->fields)}});
    }
    QJsonArray tombstones;
    for (auto tombstone = m_tombstones.constBegin(); tombstone != m_tombstones.constEnd(); ++tombstone)
        tombstones.append(QJsonObject{{QStringLiteral("name"), tombstone.key()},
                                      {QStringLiteral("type"), tombstone->type},
                                      {QStringLiteral("sequence"), tombstone->sequence}});
    return canonicalJson(QJsonObject{{QStringLiteral("format"), QStringLiteral("talvor.snapshot")},
                                     {QStringLiteral("version"), formatVersion},
                                     {QStringLiteral("number"), m_head},
                                     {QStringLiteral("records"), records},
                                     {QStringLiteral("tombstones"), tombstones}});
}

std::optional<WebDavZoneState> WebDavZoneState::fromSnapshot(const QByteArray &bytes, qint64 number)
{
    const std::optional<QJsonObject> object = documentObject(bytes, u"talvor.snapshot", number);
    if (!object)
        return std::nullopt;
    WebDavZoneState state;
    // Set before the items are read, because headSequence() takes the upper limit for their places
    // from it: 7 * 1024 + 1023 = 8191 for a snapshot at 7.
    state.m_head = number;
    const qint64 last = state.headSequence();
    const auto placed = [last](const QJsonValue &value) {
        return isInteger(value) && value.toInteger() > 0 && value.toInteger() <= last;
    };
    for (const QJsonValue &value : object->value(u"records").toArray()) {
        const QJsonObject record = value.toObject();
        const QString name = record.value(u"name").toString();
        std::optional<WebDavFields> fields = decodedFields(record.value(u"fields"));
        // Values of the wrong kind turn into defaults here; the raw values are checked below,
        // before the record is kept.
        WebDavRecordState stored{record.value(u"type").toString(), record.value(u"tag").toString(),
                                 record.value(u"created").toDouble(), record.value(u"modified").toDouble(),
                                 record.value(u"sequence").toInteger(), {}};
        // A second record of the same name rejects the snapshot instead of replacing the first.
        if (!isValidCloudRecordName(name) || !isValidCloudRecordType(stored.type) || stored.changeTag.isEmpty() ||
            !fields || !placed(record.value(u"sequence")) || !isFiniteNumber(record.value(u"created")) ||
            !isFiniteNumber(record.value(u"modified")) || state.m_records.contains(name))
            return std::nullopt;
        stored.fields = std::move(*fields);
        state.m_records.insert(name, std::move(stored));
    }
    // Has to follow the records, or the check for a name that is both live and deleted would miss
    // some.
    for (const QJsonValue &value : object->value(u"tombstones").toArray()) {
        const QJsonObject tombstone = value.toObject();
        const QString name = tombstone.value(u"name").toString();
        const QString type = tombstone.value(u"type").toString();
        if (!isValidCloudRecordName(name) || !isValidCloudRecordType(type) || !placed(tombstone.value(u"sequence")) ||
            state.m_records.contains(name))
            return std::nullopt;
        state.m_tombstones.insert(name, WebDavTombstone{type, tombstone.value(u"sequence").toInteger()});
    }
    return state;
}

} // namespace talvor

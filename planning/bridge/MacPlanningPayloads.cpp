/*
 * Converts schedules, links and the order list between their in-memory types and JSON, either as
 * one payload each or together as a snapshot. Encoders build a JSON value and pass it to
 * canonicalPlanningJson; decoders check types and fail on the first array element that doesn't
 * fit, so no partial list comes back. Links go through LinksDocument in both directions. Sorting
 * and removing duplicates are separate steps that the encoders don't take themselves.
 */
#include "planning/bridge/MacPlanningPayloads.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "core/json/StrictJson.h"
#include "links/store/LinksDocument.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/store/LastResult.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using SyncRecord = ScheduleStore::SyncRecord;

QJsonObject scheduleJson(const SyncRecord &row)
{
    QJsonObject json {
        {u"externalID"_s, row.externalID},
        {u"duration"_s, row.duration},
        {u"isOnCalendar"_s, row.isOnCalendar},
    };
    // The one optional field of a row; scheduleFromJson reads it back with optionalDate.
    insertOptional(json, u"plannedStart"_s, row.plannedStart);
    return json;
}

Result<SyncRecord, JsonDecodeError> scheduleFromJson(const QJsonValue &json, const QString &path)
{
    // The fields are read without checks in between. Whether the row is usable is known only from
    // reader.result(), so nothing else may leave this function.
    JsonObjectReader reader(json, path);
    SyncRecord row;
    row.externalID = reader.string("externalID"_L1);
    row.plannedStart = reader.optionalDate("plannedStart"_L1);
    row.duration = reader.number("duration"_L1);
    row.isOnCalendar = reader.boolean("isOnCalendar"_L1);
    return reader.result(row);
}

// The links document as the link store reads it; a document it would refuse is damaged here.
Result<LinksData, JsonDecodeError> linksFromBytes(const QByteArray &bytes, const QString &path)
{
    Result<LinksData, RecoverableJSONFile::DecodeFailure> links = LinksDocument::decode(bytes, Clock::system());
    // Recasts the link store's failure as a JSON error at `path`, keeping its description, so that
    // callers deal with one error type.
    if (!links)
        return Failure {JsonDecodeError {JsonDecodeError::Kind::DataCorrupted, path, links.error().description}};
    return std::move(links).value();
}

Result<LinksData, JsonDecodeError> linksFromJson(const QJsonValue &json, const QString &path)
{
    // Must come before toObject(), which turns any other kind of value into an empty object and
    // would hide the mismatch.
    if (!json.isObject())
        return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected a links document."_s}};
    // LinksDocument::decode takes bytes, so the parsed object is written out again. Links inside a
    // snapshot thereby pass the same checks as a links payload of their own.
    return linksFromBytes(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact), path);
}

QJsonArray schedulesJson(const QList<SyncRecord> &rows)
{
    QJsonArray array;
    for (const SyncRecord &row : rows)
        array.append(scheduleJson(row));
    return array;
}

Result<QList<SyncRecord>, JsonDecodeError> schedulesFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isArray())
        return Failure {
            JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array of schedules."_s}};
    const QJsonArray array = json.toArray();
    QList<SyncRecord> rows;
    rows.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index becomes part of the path: with the path "schedules", a fault in the third row
        // is reported at schedules[2].
        Result<SyncRecord, JsonDecodeError> row = scheduleFromJson(array.at(i), u"%1[%2]"_s.arg(path).arg(i));
        if (!row)
            return Failure {row.error()};
        rows.append(std::move(row).value());
    }
    return rows;
}

Result<QStringList, JsonDecodeError> orderFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isArray())
        return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array of texts."_s}};
    const QJsonArray array = json.toArray();
    QStringList order;
    order.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // toString() gives a null string for a value of another type, so without this check a
        // number in the list would slip in as an empty text.
        if (!array.at(i).isString())
            return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, u"%1[%2]"_s.arg(path).arg(i),
                                             u"Expected a text."_s}};
        order.append(array.at(i).toString());
    }
    return order;
}

// Parses the bytes, then lets `decode` turn the root value into the result. `Value` appears only
// in the return type and can't be deduced, so callers name it: decodePayload<QStringList>(payload,
// orderFromJson).
template <typename Value, typename Decode>
Result<Value, JsonDecodeError> decodePayload(const QByteArray &payload, Decode decode)
{
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
    if (!json)
        return Failure {json.error()};
    return decode(*json, QString());
}

} // namespace

// Leaves the order list as it is. Snapshots that hold the same rows and links under distinct IDs,
// but in another sequence, become equal in those two parts, while a different order list still
// shows.
MacPlanningSnapshot MacPlanningSnapshot::normalized() const
{
    return {MacPlanningPayloads::sortedSchedules(schedules),
            MacPlanningPayloads::normalizedLinks(links.links, links.transcriptNoteIDs), order};
}

QJsonObject MacPlanningSnapshot::toJson() const
{
    return {
        {u"schedules"_s, schedulesJson(schedules)},
        {u"links"_s, LinksDocument::toJson(links)},
        {u"order"_s, QJsonArray::fromStringList(order)},
    };
}

Result<MacPlanningSnapshot, JsonDecodeError> MacPlanningSnapshot::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    MacPlanningSnapshot snapshot;
    snapshot.schedules = reader.value<QList<SyncRecord>>("schedules"_L1, schedulesFromJson);
    snapshot.links = reader.value<LinksData>("links"_L1, linksFromJson);
    snapshot.order = reader.strings("order"_L1);
    return reader.result(snapshot);
}

namespace MacPlanningPayloads {

QList<SyncRecord> sortedSchedules(QList<SyncRecord> rows)
{
    const auto byID = [](const SyncRecord &a, const SyncRecord &b) { return codePointLess(a.externalID, b.externalID); };
    // Rows sorted already (the schedule store's export) stay shared with the caller's.
    if (std::is_sorted(rows.cbegin(), rows.cend(), byID))
        return rows;
    // A non-const begin() detaches the list and copies rows it shares, which is why the check
    // above uses cbegin(). Being stable, the sort keeps rows with the same ID in the order they
    // were given.
    std::stable_sort(rows.begin(), rows.end(), byID);
    return rows;
}

// Puts links and note IDs into a fixed order and sets the version to the current one, whatever
// version the data came from. Links that share an ID are all kept, in their given order.
LinksData normalizedLinks(QList<ObjectLink> links, QStringList transcriptNoteIDs)
{
    std::stable_sort(links.begin(), links.end(),
                     [](const ObjectLink &a, const ObjectLink &b) { return codePointLess(a.id, b.id); });
    std::sort(transcriptNoteIDs.begin(), transcriptNoteIDs.end(),
              [](const QString &a, const QString &b) { return codePointLess(a, b); });
    // std::unique removes only neighbouring duplicates, so the sort has to come first: b, a, b
    // becomes a, b, b and then a, b.
    transcriptNoteIDs.erase(std::unique(transcriptNoteIDs.begin(), transcriptNoteIDs.end()), transcriptNoteIDs.end());
    return {LinksData::currentVersion, std::move(links), std::move(transcriptNoteIDs)};
}

Result<QByteArray, JsonEncodeError> schedules(const QList<SyncRecord> &rows)
{
    return canonicalPlanningJson(schedulesJson(rows));
}

Result<QByteArray, JsonEncodeError> links(const LinksData &links)
{
    return canonicalPlanningJson(LinksDocument::toJson(links));
}

Result<QByteArray, JsonEncodeError> order(const QStringList &order)
{
    return canonicalPlanningJson(QJsonArray::fromStringList(order));
}

Result<QList<SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload)
{
    // A journal entry holds every row before and after its change, and the rows after one
    // change are those before the next: each payload is decoded once.
    static LastResult<QByteArray, QList<SyncRecord>> last;
    if (std::optional<QList<SyncRecord>> known = last.find(payload))
        return std::move(*known);
    Result<QList<SyncRecord>, JsonDecodeError> rows = decodePayload<QList<SyncRecord>>(payload, schedulesFromJson);
    // Only a successful decode is remembered; a damaged payload is parsed again on the next call
    // and reports its error anew.
    if (rows)
        last.remember(payload, *rows);
    return rows;
}

// Skips decodePayload, unlike its two neighbours, because LinksDocument::decode takes the bytes
// and does its own parsing.
Result<LinksData, JsonDecodeError> decodeLinks(const QByteArray &payload)
{
    return linksFromBytes(payload, QString());
}

Result<QStringList, JsonDecodeError> decodeOrder(const QByteArray &payload)
{
    return decodePayload<QStringList>(payload, orderFromJson);
}

} // namespace MacPlanningPayloads
} // namespace talvor

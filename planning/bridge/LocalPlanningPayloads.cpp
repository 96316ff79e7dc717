/*
 * Turns reminder rows, links and the list order into canonical JSON bytes and back. Encoding
 * builds a JSON value and hands it to canonicalPlanningJson; rows and the order are decoded by a
 * strict parse and then element by element, while links go through the link store's own document
 * decoder. The last encoding of rows and of links is remembered, and both decodeSchedules
 * overloads share one memory of the rows decoded last, so payloads read in journal order build on
 * one another. The encoders do not sort: callers normalise first where equal states have to give
 * equal bytes.
 */
#include "planning/bridge/LocalPlanningPayloads.h"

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

// Writes the same four keys that scheduleFromJson reads; a field added to one has to be added to
// the other, or a row would change on the round trip.
QJsonObject scheduleJson(const SyncRecord &row)
{
    QJsonObject json {
        {u"externalID"_s, row.externalID},
        {u"duration"_s, row.duration},
        {u"isOnCalendar"_s, row.isOnCalendar},
    };
    insertOptional(json, u"plannedStart"_s, row.plannedStart);
    return json;
}

Result<SyncRecord, JsonDecodeError> scheduleFromJson(const QJsonValue &json, const QString &path)
{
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
    if (!links)
        return Failure {JsonDecodeError {JsonDecodeError::Kind::DataCorrupted, path, links.error().description}};
    return std::move(links).value();
}

// For links nested in a snapshot. The object is written back to bytes because the document decoder
// takes bytes, so nested links and journal payloads pass the same checks. The type is tested
// first, as toObject() makes an empty object of another type and would hide the mismatch.
Result<LinksData, JsonDecodeError> linksFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isObject())
        return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, path, u"Expected a links document."_s}};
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
        // The index joins the path: with the path "schedules", a failure in the third row is
        // reported under "schedules[2]".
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
        // Tested before toString(), which gives an empty string for a value of another type and
        // would slip a blank identifier into the order.
        if (!array.at(i).isString())
            return Failure {JsonDecodeError {JsonDecodeError::Kind::TypeMismatch, u"%1[%2]"_s.arg(path).arg(i),
                                             u"Expected a text."_s}};
        order.append(array.at(i).toString());
    }
    return order;
}

template <typename Value, typename Decode>
Result<Value, JsonDecodeError> decodePayload(const QByteArray &payload, Decode decode)
{
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
    if (!json)
        return Failure {json.error()};
    return decode(*json, QString());
}

// Where each element of a compact JSON array lies, [start, end), in order; none unless
// `bytes` is "[" and the elements joined by "," and "]", without spaces between them.
std::optional<QList<std::pair<qsizetype, qsizetype>>> compactArrayElements(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.front() != '[' || bytes.back() != ']')
        return std::nullopt;
    QList<std::pair<qsizetype, qsizetype>> elements;
    if (bytes.size() == 2)
        return elements;
    // For [1,22] end is 5: the loop adds {1, 2} at the comma, and {3, 5} follows after the loop,
    // since the last element has no comma behind it.
    const qsizetype end = bytes.size() - 1;
    qsizetype start = 1;
    qsizetype depth = 0;
    bool inText = false;
    for (qsizetype i = 1; i < end; ++i) {
        const char c = bytes.at(i);
        if (inText) {
            // Skips the escaped character, so that an escaped quote does not end the text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            // Braces and brackets share one counter, and which kind closes which is not compared.
            // The text passed in has decoded as JSON before, so they are known to pair up.
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth < 0)
                return std::nullopt;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            // A space between elements, or a comma with no element before it, gives up. Spaces
            // inside an object lie at a greater depth and are let through.
            if (c != ',' || i == start)
                return std::nullopt;
            elements.append({start, i});
            start = i + 1;
        }
    }
    if (inText || depth != 0 || start == end)
        return std::nullopt;
    elements.append({start, end});
    return elements;
}

// The rows of `payload` with those whose text it shares with `near` at its start and end
// taken from `nearRows`, the rows decoded from `near`; none when the text between does not
// decode as rows, and the payload is to be decoded whole.
std::optional<QList<SyncRecord>> rowsSharedWith(const QByteArray &near, const QList<SyncRecord> &nearRows,
                                                const QByteArray &payload)
{
    const std::optional<QList<std::pair<qsizetype, qsizetype>>> elements = compactArrayElements(near);
    if (!elements || elements->size() != nearRows.size())
        return std::nullopt;
    const qsizetype shorter = std::min(near.size(), payload.size());
    // With digits standing for rows, near [1,2,3] and payload [1,9,3] share a prefix of 3 bytes
    // and a suffix of 3, which gives head 1 and tail 1. Then from is 3, nearTo 4 and to 4, so only
    // "9" is decoded and put between the first and last rows of near.
    const qsizetype prefix =
        std::mismatch(near.cbegin(), near.cbegin() + shorter, payload.cbegin()).first - near.cbegin();
    // The shared end stops where the shared start ends, in both texts.
    const qsizetype suffix =
        std::mismatch(near.crbegin(), near.crbegin() + (shorter - prefix), payload.crbegin()).first - near.crbegin();
    // Both are arrays, or the payload is decoded whole.
    if (prefix < 1 || suffix < 1)
        return std::nullopt;
    const qsizetype count = elements->size();
    // The leading elements shared with the "," after them, the trailing ones with the "," before.
    qsizetype head = 0;
    // The comma has to be shared as well, so that the text left to decode begins right at an
    // element.
    while (head < count - 1 && elements->at(head).second + 1 <= prefix)
        ++head;
    qsizetype tail = 0;
    // The bound keeps the first element out, as no comma precedes it. Prefix and suffix do not
    // overlap, so no comma lies in both, and no row of near is taken twice.
    while (tail < count - std::max<qsizetype>(head, 1) && elements->at(count - 1 - tail).first - 1 >= near.size() - suffix)
        ++tail;
    const qsizetype from = head == 0 ? 1 : elements->at(head - 1).second + 1;
    const qsizetype nearTo = tail == 0 ? near.size() - 1 : elements->at(count - tail).first - 1;
    // Within the shared end, equal distances from the end mark the same text, so nearTo is carried
    // over by its distance even when the two lengths differ.
    const qsizetype to = payload.size() - (near.size() - nearTo);
    if (to <= from)
        return std::nullopt;
    // Brackets make the stretch an array of its own, whose indices count from the stretch. A
    // failure is therefore dropped here, and the full decode reports it with the index in the
    // whole payload.
    const Result<QList<SyncRecord>, JsonDecodeError> between =
        decodePayload<QList<SyncRecord>>('[' + payload.mid(from, to - from) + ']', schedulesFromJson);
    if (!between || between->isEmpty())
        return std::nullopt;
    QList<SyncRecord> rows;
    rows.reserve(head + between->size() + tail);
    rows.append(nearRows.mid(0, head));
    rows.append(*between);
    rows.append(nearRows.mid(count - tail));
    return rows;
}

// A function rather than a static in each overload of decodeSchedules, so that what one remembers
// the other finds.
LastResult<QByteArray, QList<SyncRecord>> &decodedSchedules()
{
    static LastResult<QByteArray, QList<SyncRecord>> last;
    return last;
}

// The payload of `value` by `encode`: the last one made of an equal value again. A store's
// whole domain is encoded as a change of it is journalled, and again as each pass settles
// the journal against it; comparing the rows costs a fraction of encoding them.
template <typename Value, typename Encode>
Result<QByteArray, JsonEncodeError> encodedOnce(LastResult<Value, QByteArray> &last, const Value &value, Encode encode)
{
    if (std::optional<QByteArray> known = last.find(value))
        return std::move(*known);
    Result<QByteArray, JsonEncodeError> payload = encode(value);
    if (payload)
        last.remember(value, *payload);
    return payload;
}

} // namespace

// The version held in `links` is not carried over; normalizedLinks sets the current one.
LocalPlanningSnapshot LocalPlanningSnapshot::normalized() const
{
    return {LocalPlanningPayloads::sortedSchedules(schedules),
            LocalPlanningPayloads::normalizedLinks(links.links, links.transcriptNoteIDs), order};
}

QJsonObject LocalPlanningSnapshot::toJson() const
{
    return {
        {u"schedules"_s, schedulesJson(schedules)},
        {u"links"_s, LinksDocument::toJson(links)},
        {u"order"_s, QJsonArray::fromStringList(order)},
    };
}

Result<LocalPlanningSnapshot, JsonDecodeError> LocalPlanningSnapshot::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    LocalPlanningSnapshot snapshot;
    snapshot.schedules = reader.value<QList<SyncRecord>>("schedules"_L1, schedulesFromJson);
    snapshot.links = reader.value<LinksData>("links"_L1, linksFromJson);
    snapshot.order = reader.strings("order"_L1);
    return reader.result(snapshot);
}

namespace LocalPlanningPayloads {

QList<SyncRecord> sortedSchedules(QList<SyncRecord> rows)
{
    // Code-point order differs from QString's own operator<, which compares UTF-16 units: U+1F600
    // begins with the unit D83D and would come before U+FF5E there, but comes after it here.
    const auto byID = [](const SyncRecord &a, const SyncRecord &b) { return codePointLess(a.externalID, b.externalID); };
    // Rows sorted already (the schedule store's export) stay shared with the caller's.
    if (std::is_sorted(rows.cbegin(), rows.cend(), byID))
        return rows;
    std::stable_sort(rows.begin(), rows.end(), byID);
    return rows;
}

LinksData normalizedLinks(QList<ObjectLink> links, QStringList transcriptNoteIDs)
{
    // Stable, because two links with one id may differ in content; equal note ids cannot be told
    // apart, so a plain sort does for them.
    std::stable_sort(links.begin(), links.end(),
                     [](const ObjectLink &a, const ObjectLink &b) { return codePointLess(a.id, b.id); });
    std::sort(transcriptNoteIDs.begin(), transcriptNoteIDs.end(),
              [](const QString &a, const QString &b) { return codePointLess(a, b); });
    // std::unique drops only equal neighbours and so relies on the sort above: b, a, b becomes a,
    // b.
    transcriptNoteIDs.erase(std::unique(transcriptNoteIDs.begin(), transcriptNoteIDs.end()), transcriptNoteIDs.end());
    return {LinksData::currentVersion, std::move(links), std::move(transcriptNoteIDs)};
}

Result<QByteArray, JsonEncodeError> schedules(const QList<SyncRecord> &rows)
{
    static LastResult<QList<SyncRecord>, QByteArray> last;
    return encodedOnce(last, rows, [](const QList<SyncRecord> &value) { return canonicalPlanningJson(schedulesJson(value)); });
}

Result<QByteArray, JsonEncodeError> links(const LinksData &links)
{
    static LastResult<LinksData, QByteArray> last;
    return encodedOnce(last, links,
                       [](const LinksData &value) { return canonicalPlanningJson(LinksDocument::toJson(value)); });
}

Result<QByteArray, JsonEncodeError> order(const QStringList &order)
{
    // The sequence is itself the state, so sorting it here would lose what the payload is for.
    return canonicalPlanningJson(QJsonArray::fromStringList(order));
}

Result<QList<SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload)
{
    // A journal entry holds every row before and after its change, and the rows after one
    // change are those before the next: each payload is decoded once.
    LastResult<QByteArray, QList<SyncRecord>> &last = decodedSchedules();
    if (std::optional<QList<SyncRecord>> known = last.find(payload))
        return std::move(*known);
    Result<QList<SyncRecord>, JsonDecodeError> rows = decodePayload<QList<SyncRecord>>(payload, schedulesFromJson);
    if (rows)
        last.remember(payload, *rows);
    return rows;
}

Result<QList<SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload, const QByteArray &near)
{
    LastResult<QByteArray, QList<SyncRecord>> &last = decodedSchedules();
    if (std::optional<QList<SyncRecord>> known = last.find(payload))
        return std::move(*known);
    // `near` helps only while it is the payload remembered: decode the rows before a change first,
    // then those after it with the first payload as `near`. The result is remembered in turn and
    // can serve the next entry.
    if (const std::optional<QList<SyncRecord>> nearRows = last.find(near)) {
        if (std::optional<QList<SyncRecord>> rows = rowsSharedWith(near, *nearRows, payload)) {
            last.remember(payload, *rows);
            return std::move(*rows);
        }
    }
    return decodeSchedules(payload);
}

Result<LinksData, JsonDecodeError> decodeLinks(const QByteArray &payload)
{
    return linksFromBytes(payload, QString());
}

Result<QStringList, JsonDecodeError> decodeOrder(const QByteArray &payload)
{
    return decodePayload<QStringList>(payload, orderFromJson);
}

} // namespace LocalPlanningPayloads
} // namespace talvor

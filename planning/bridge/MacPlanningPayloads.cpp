#include "planning/bridge/MacPlanningPayloads.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "core/json/StrictJson.h"
#include "planning/records/CanonicalPlanningCodec.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using SyncRecord = ScheduleStore::SyncRecord;

constexpr std::array<QStringView, 6> linkTypeRawValues{u"project", u"reminderList", u"reminder",
                                                       u"note",    u"contact",      u"event"};

QString rawValue(LocalLinkType type)
{
    return linkTypeRawValues.at(std::size_t(type)).toString();
}

Result<LocalLinkType, JsonDecodeError> linkTypeFromJson(const QJsonValue &json, const QString &path)
{
    const auto known = std::find(linkTypeRawValues.cbegin(), linkTypeRawValues.cend(), json.toString());
    if (!json.isString() || known == linkTypeRawValues.cend())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, path, u"Unknown link object type."_s}};
    return LocalLinkType(known - linkTypeRawValues.cbegin());
}

QJsonObject scheduleJson(const SyncRecord &row)
{
    QJsonObject json{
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

QJsonObject linkJson(const LocalLink &link)
{
    QJsonObject metadata;
    for (auto value = link.metadata.cbegin(); value != link.metadata.cend(); ++value)
        metadata.insert(value.key(), value.value());
    return {
        {u"id"_s, link.id},
        {u"sourceType"_s, rawValue(link.sourceType)},
        {u"sourceID"_s, link.sourceID},
        {u"targetType"_s, rawValue(link.targetType)},
        {u"targetID"_s, link.targetID},
        {u"createdAt"_s, link.createdAt.secondsSinceReference()},
        {u"metadata"_s, metadata},
    };
}

Result<QMap<QString, QString>, JsonDecodeError> metadataFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isObject())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected a map of texts."_s}};
    QMap<QString, QString> metadata;
    const QJsonObject object = json.toObject();
    for (auto value = object.constBegin(); value != object.constEnd(); ++value) {
        if (!value->isString())
            return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path + u'.' + value.key(), u"Expected a text."_s}};
        metadata.insert(value.key(), value->toString());
    }
    return metadata;
}

Result<LocalLink, JsonDecodeError> linkFromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    LocalLink link;
    link.id = reader.string("id"_L1);
    link.sourceType = reader.value<LocalLinkType>("sourceType"_L1, linkTypeFromJson);
    link.sourceID = reader.string("sourceID"_L1);
    link.targetType = reader.value<LocalLinkType>("targetType"_L1, linkTypeFromJson);
    link.targetID = reader.string("targetID"_L1);
    link.createdAt = Date(reader.number("createdAt"_L1));
    link.metadata = reader.value<QMap<QString, QString>>("metadata"_L1, metadataFromJson);
    return reader.result(link);
}

QJsonObject linksJson(const LocalLinksData &links)
{
    QJsonArray array;
    for (const LocalLink &link : links.links)
        array.append(linkJson(link));
    return {
        {u"version"_s, links.version},
        {u"links"_s, array},
        {u"transcriptNoteIDs"_s, QJsonArray::fromStringList(links.transcriptNoteIDs)},
    };
}

Result<LocalLinksData, JsonDecodeError> linksFromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    LocalLinksData links;
    links.version = reader.integer("version"_L1);
    links.links = reader.values<LocalLink>("links"_L1, linkFromJson);
    links.transcriptNoteIDs = reader.strings("transcriptNoteIDs"_L1);
    return reader.result(links);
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
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array of schedules."_s}};
    const QJsonArray array = json.toArray();
    QList<SyncRecord> rows;
    rows.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Result<SyncRecord, JsonDecodeError> row = scheduleFromJson(array.at(i), u"%1[%2]"_s.arg(path).arg(i));
        if (!row)
            return Failure{row.error()};
        rows.append(std::move(row).value());
    }
    return rows;
}

Result<QStringList, JsonDecodeError> orderFromJson(const QJsonValue &json, const QString &path)
{
    if (!json.isArray())
        return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, path, u"Expected an array of texts."_s}};
    const QJsonArray array = json.toArray();
    QStringList order;
    order.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString())
            return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, u"%1[%2]"_s.arg(path).arg(i), u"Expected a text."_s}};
        order.append(array.at(i).toString());
    }
    return order;
}

template <typename Value, typename Decode>
Result<Value, JsonDecodeError> decodePayload(const QByteArray &payload, Decode decode)
{
    const Result<QJsonValue, JsonDecodeError> json = parseStrictJson(payload);
    if (!json)
        return Failure{json.error()};
    return decode(*json, QString());
}

} // namespace

PreviewObjectKind previewObjectKind(LocalLinkType type)
{
    switch (type) {
    case LocalLinkType::Project:
        return PreviewObjectKind::Project;
    case LocalLinkType::ReminderList:
        return PreviewObjectKind::ReminderList;
    case LocalLinkType::Reminder:
        return PreviewObjectKind::Task;
    case LocalLinkType::Note:
        return PreviewObjectKind::Note;
    case LocalLinkType::Contact:
        return PreviewObjectKind::Person;
    case LocalLinkType::Event:
        break;
    }
    return PreviewObjectKind::Event;
}

MacPlanningSnapshot MacPlanningSnapshot::normalized() const
{
    return {MacPlanningPayloads::sortedSchedules(schedules),
            MacPlanningPayloads::normalizedLinks(links.links, links.transcriptNoteIDs), order};
}

QJsonObject MacPlanningSnapshot::toJson() const
{
    return {
        {u"schedules"_s, schedulesJson(schedules)},
        {u"links"_s, linksJson(links)},
        {u"order"_s, QJsonArray::fromStringList(order)},
    };
}

Result<MacPlanningSnapshot, JsonDecodeError> MacPlanningSnapshot::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    MacPlanningSnapshot snapshot;
    snapshot.schedules = reader.value<QList<SyncRecord>>("schedules"_L1, schedulesFromJson);
    snapshot.links = reader.value<LocalLinksData>("links"_L1, linksFromJson);
    snapshot.order = reader.strings("order"_L1);
    return reader.result(snapshot);
}

namespace MacPlanningPayloads {

QList<SyncRecord> sortedSchedules(QList<SyncRecord> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SyncRecord &a, const SyncRecord &b) { return codePointLess(a.externalID, b.externalID); });
    return rows;
}

LocalLinksData normalizedLinks(QList<LocalLink> links, QStringList transcriptNoteIDs)
{
    std::stable_sort(links.begin(), links.end(), [](const LocalLink &a, const LocalLink &b) { return codePointLess(a.id, b.id); });
    std::sort(transcriptNoteIDs.begin(), transcriptNoteIDs.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
    transcriptNoteIDs.erase(std::unique(transcriptNoteIDs.begin(), transcriptNoteIDs.end()), transcriptNoteIDs.end());
    return {1, std::move(links), std::move(transcriptNoteIDs)};
}

Result<QByteArray, JsonEncodeError> schedules(const QList<SyncRecord> &rows)
{
    return canonicalPlanningJson(schedulesJson(rows));
}

Result<QByteArray, JsonEncodeError> links(const LocalLinksData &links)
{
    return canonicalPlanningJson(linksJson(links));
}

Result<QByteArray, JsonEncodeError> order(const QStringList &order)
{
    return canonicalPlanningJson(QJsonArray::fromStringList(order));
}

Result<QList<SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload)
{
    return decodePayload<QList<SyncRecord>>(payload, schedulesFromJson);
}

Result<LocalLinksData, JsonDecodeError> decodeLinks(const QByteArray &payload)
{
    return decodePayload<LocalLinksData>(payload, linksFromJson);
}

Result<QStringList, JsonDecodeError> decodeOrder(const QByteArray &payload)
{
    return decodePayload<QStringList>(payload, orderFromJson);
}

} // namespace MacPlanningPayloads
} // namespace talvor

/*
 * Converts the record of a deleted item to and from JSON and decides whether it holds enough to be
 * restored. toJson() and fromJson() must use the same keys and value forms, so a new field has to
 * be added to both. Decoding checks the shape of the data, while isRestorable() judges its
 * meaning; a record can thus be read successfully and still be refused for restoring.
 */
#include "store/deleted/DeletedItem.h"

#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "store/gateway/DateComponentsJson.h"

namespace talvor {
using namespace Qt::StringLiterals;

// These texts are written to the stored JSON, so changing one makes existing records of that kind
// unreadable.
QString DeletedItem::rawValue(Kind kind)
{
    return kind == Kind::Reminder ? u"reminder"_s : u"event"_s;
}

// Compares with rawValue() so that the texts are spelled in one place. The match is exact and
// case-sensitive: "event" gives Event, "Event" gives nullopt. A new kind must also be added to the
// list in the loop.
std::optional<DeletedItem::Kind> DeletedItem::kindFromRawValue(const QString &text)
{
    for (Kind kind : {Kind::Reminder, Kind::Event}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

DeletedItem::Kind DeletedItem::readKind(JsonObjectReader &reader, QLatin1StringView key)
{
    const QString text = reader.string(key);
    const std::optional<Kind> kind = kindFromRawValue(text);
    if (!kind)
        reader.reject(key, u"Cannot initialize Kind from invalid String value %1"_s.arg(text));
    // Reminder is just a filler so that reading can go on; the rejection above already marks the
    // record as failed.
    return kind.value_or(Kind::Reminder);
}

// Checks the version's own demands first, then those common to the versions. For example, a
// version 3 reminder with restorableFields and isOnCalendar set passes the switch but is refused
// if it has no plannedStart.
bool DeletedItem::isRestorable() const
{
    bool versionAllows = false;
    // A record without a version counts as 0 and, like any number not listed, falls to the default
    // and is not restorable.
    switch (snapshotVersion.value_or(0)) {
    case 2:
        versionAllows = true;
        break;
    case 3:
        versionAllows = restorableFields.has_value();
        break;
    case 4:
        // Comparing the optional with true refuses both an absent flag and a stored false. The
        // link key needs only to be present; its text is not examined.
        versionAllows = kind == Kind::Event && restoredAsStandaloneOccurrence == true && originalEventLinkKey
            && restorableFields;
        break;
    default:
        break;
    }
    if (!versionAllows || (isOnCalendar && !plannedStart))
        return false;
    // Equal times are accepted: 10:00 to 10:00 passes, 10:00 to 9:59 does not. Both ends are
    // tested for presence before they are dereferenced.
    if (kind == Kind::Event)
        return start && end && !(*end < *start);
    return true;
}

QJsonObject DeletedItem::toJson() const
{
    QJsonObject object{
        {"id"_L1, uuidText(id)},
        {"deletedAt"_L1, deletedAt.secondsSinceReference()},
        {"kind"_L1, rawValue(kind)},
        {"title"_L1, title},
        {"notes"_L1, notes},
        {"duration"_L1, duration},
        {"isOnCalendar"_L1, isOnCalendar},
        {"isAllDay"_L1, isAllDay},
    };
    insertOptional(object, "snapshotVersion"_L1, snapshotVersion);
    insertOptional(object, "calendarID"_L1, calendarID);
    insertOptional(object, "originalExternalID"_L1, originalExternalID);
    insertOptional(object, "due"_L1, due);
    // Needs its own conversion to JSON, as does restorableFields below, so the key is inserted by
    // hand and left out when there is no value.
    if (dueComponents)
        object.insert("dueComponents"_L1, dateComponentsJson(*dueComponents));
    insertOptional(object, "plannedStart"_L1, plannedStart);
    insertOptional(object, "start"_L1, start);
    insertOptional(object, "end"_L1, end);
    insertOptional(object, "location"_L1, location);
    insertOptional(object, "url"_L1, url);
    insertOptional(object, "availabilityRaw"_L1, availabilityRaw);
    insertOptional(object, "travelMinutes"_L1, travelMinutes);
    insertOptional(object, "timeZoneIdentifier"_L1, timeZoneIdentifier);
    if (restorableFields)
        object.insert("restorableFields"_L1, restorableFields->toJson());
    insertOptional(object, "hasScheduleMetadata"_L1, hasScheduleMetadata);
    insertOptional(object, "originalEventLinkKey"_L1, originalEventLinkKey);
    insertOptional(object, "restoredAsStandaloneOccurrence"_L1, restoredAsStandaloneOccurrence);
    insertOptional(object, "itemText"_L1, itemText);
    return object;
}

// Reads straight through without checking after each member; failures gather in the reader, and
// result() at the end decides between item and error. Until then `item` may hold filler values and
// must not be used.
Result<DeletedItem, JsonDecodeError> DeletedItem::fromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    DeletedItem item;
    item.id = reader.uuid("id"_L1);
    item.deletedAt = reader.date("deletedAt"_L1);
    // The number is not checked here: a record of version 7 decodes normally and is turned down
    // later by isRestorable().
    item.snapshotVersion = reader.optionalInteger("snapshotVersion"_L1);
    item.kind = readKind(reader, "kind"_L1);
    item.title = reader.string("title"_L1);
    item.calendarID = reader.optionalString("calendarID"_L1);
    item.notes = reader.string("notes"_L1);
    item.originalExternalID = reader.optionalString("originalExternalID"_L1);
    item.due = reader.optionalDate("due"_L1);
    // The reader is handed the function that decodes the nested value, the counterpart of
    // dateComponentsJson() in toJson().
    item.dueComponents = reader.optionalValue<DateComponents>("dueComponents"_L1, dateComponentsFromJson);
    item.plannedStart = reader.optionalDate("plannedStart"_L1);
    item.duration = reader.number("duration"_L1);
    item.isOnCalendar = reader.boolean("isOnCalendar"_L1);
    item.start = reader.optionalDate("start"_L1);
    item.end = reader.optionalDate("end"_L1);
    item.isAllDay = reader.boolean("isAllDay"_L1);
    item.location = reader.optionalString("location"_L1);
    item.url = reader.optionalString("url"_L1);
    item.availabilityRaw = reader.optionalInteger("availabilityRaw"_L1);
    item.travelMinutes = reader.optionalInteger("travelMinutes"_L1);
    item.timeZoneIdentifier = reader.optionalString("timeZoneIdentifier"_L1);
    item.restorableFields = reader.optionalValue<RestorableFields>("restorableFields"_L1, RestorableFields::fromJson);
    item.hasScheduleMetadata = reader.optionalBoolean("hasScheduleMetadata"_L1);
    item.originalEventLinkKey = reader.optionalString("originalEventLinkKey"_L1);
    item.restoredAsStandaloneOccurrence = reader.optionalBoolean("restoredAsStandaloneOccurrence"_L1);
    item.itemText = reader.optionalString("itemText"_L1);
    return reader.result(item);
}

} // namespace talvor

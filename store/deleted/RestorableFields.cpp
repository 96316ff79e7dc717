/*
 * Carries an item's secondary fields through an undo copy: `of` takes them from the item, `toJson`
 * and `fromJson` store and read them, and `applyTo` writes them onto the re-created item. Because
 * a copy may come from JSON, `applyTo` checks the URL, zone and alarm values itself before using
 * them. Fields that only reminders have stay unset in an event's copy.
 */
#include "store/deleted/RestorableFields.h"

#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "store/gateway/DateComponentsJson.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

Failure<DomainError> failed(const char *domain)
{
    return Failure{DomainError{QString::fromLatin1(domain), 1}};
}

// Makes empty text and "not set" the same in a copy; `applyTo` and `setItemTimeZone` turn a
// missing value back into empty text for a URL or an event's zone.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> itemTimeZone(const CalendarItem &item)
{
    // The entity type decides the cast, so whatever is not a reminder is taken to be an event.
    if (item.entityType() == EntityType::Reminder)
        return nonEmpty(static_cast<const Reminder &>(item).timeZone());
    return nonEmpty(static_cast<const Event &>(item).timeZone());
}

// A reminder's zone is that of its due date components.
void setItemTimeZone(CalendarItem &item, const std::optional<QString> &identifier)
{
    if (item.entityType() == EntityType::Event) {
        static_cast<Event &>(item).setTimeZone(identifier.value_or(QString()));
        return;
    }
    auto &reminder = static_cast<Reminder &>(item);
    // A reminder without due date components has no place for the zone, and it is dropped
    // silently. `applyTo` does not set the due date, so the caller must have set it before for the
    // zone to arrive.
    if (std::optional<DateComponents> due = reminder.dueDateComponents()) {
        due->timeZoneIdentifier = identifier;
        reminder.setDueDateComponents(due);
    }
}

// Three cases: not completed ignores any completion date; completed with a date sets that date
// alone and relies on it to mark the reminder completed; completed without a date switches the
// state off and on again.
void applyCompletion(Reminder &reminder, bool completed, const std::optional<Date> &completionDate)
{
    if (!completed) {
        reminder.setCompleted(false);
    } else if (completionDate) {
        reminder.setCompletionDate(completionDate);
    } else {
        // Completed without a date of its own: any earlier date goes.
        reminder.setCompleted(false);
        reminder.setCompleted(true);
    }
}

} // namespace

QJsonObject DeletedItemAlarm::toJson() const
{
    QJsonObject object{{"relativeOffset"_L1, relativeOffset}};
    insertOptional(object, "absoluteDate"_L1, absoluteDate);
    return object;
}

Result<DeletedItemAlarm, JsonDecodeError> DeletedItemAlarm::fromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    DeletedItemAlarm alarm;
    // The offset is read as a required number even for an alarm with an absolute date, which
    // matches `toJson` writing it every time.
    alarm.absoluteDate = reader.optionalDate("absoluteDate"_L1);
    alarm.relativeOffset = reader.number("relativeOffset"_L1);
    return reader.result(alarm);
}

RestorableFields RestorableFields::of(const CalendarItem &item)
{
    RestorableFields fields;
    fields.url = nonEmpty(item.url());
    // Taken as the item gives it, without `nonEmpty`, unlike the URL and the zone.
    fields.location = item.location();
    fields.timeZoneIdentifier = itemTimeZone(item);
    for (const Alarm &alarm : item.alarms())
        fields.alarms.append(DeletedItemAlarm{alarm.absoluteDate, alarm.relativeOffset});
    if (item.entityType() == EntityType::Reminder) {
        const auto &reminder = static_cast<const Reminder &>(item);
        fields.priority = reminder.priority();
        fields.startComponents = reminder.startDateComponents();
        fields.isCompleted = reminder.isCompleted();
        fields.completionDate = reminder.completionDate();
    }
    return fields;
}

Result<void, DomainError> RestorableFields::applyTo(CalendarItem &item) const
{
    // An unset URL passes and clears the item's own, while an empty text read from JSON is
    // refused, since an empty QUrl is not valid.
    if (url && !QUrl(*url, QUrl::StrictMode).isValid())
        return failed("InvalidRestoreURL");
    item.setUrl(url.value_or(QString()));
    item.setLocation(location);
    // By now the URL and location are already on the item. An unknown zone shares its error domain
    // with an alarm date that is not finite.
    if (timeZoneIdentifier && !QTimeZone(timeZoneIdentifier->toUtf8()).isValid())
        return failed("InvalidRestoreDate");
    setItemTimeZone(item, timeZoneIdentifier);

    // The alarms are gathered first and set together after the last one has passed, so a bad alarm
    // leaves the item's own alarms untouched.
    QList<Alarm> restored;
    for (const DeletedItemAlarm &alarm : alarms) {
        // Checked before the kind of alarm is known, so an absolute alarm with an infinite offset
        // fails too, although its offset is not used.
        if (!std::isfinite(alarm.relativeOffset))
            return failed("InvalidRestoreAlarm");
        // The absolute date wins: an alarm with a date and an offset of -900 is restored by its
        // date, and only one without a date becomes relative.
        if (!alarm.absoluteDate) {
            restored.append(Alarm::relative(alarm.relativeOffset));
            continue;
        }
        if (!std::isfinite(alarm.absoluteDate->unixSeconds()))
            return failed("InvalidRestoreDate");
        restored.append(Alarm::absolute(*alarm.absoluteDate));
    }
    item.setAlarms(restored);

    if (item.entityType() == EntityType::Reminder) {
        auto &reminder = static_cast<Reminder &>(item);
        // Clamped while still 64 bits wide, so a huge number cannot wrap in the cast to int: 12
        // becomes 9 and -3 becomes 0. An unset priority leaves the reminder's own.
        if (priority)
            reminder.setPriority(int(std::clamp<qint64>(*priority, 0, 9)));
        // Set even when the copy has none, which clears start components already on the reminder.
        // Completion differs: without `isCompleted` it is left alone, and a `completionDate` in
        // the copy is ignored.
        reminder.setStartDateComponents(startComponents);
        if (isCompleted)
            applyCompletion(reminder, *isCompleted, completionDate);
    }
    return {};
}

QJsonObject RestorableFields::toJson() const
{
    QJsonArray alarmList;
    for (const DeletedItemAlarm &alarm : alarms)
        alarmList.append(alarm.toJson());
    // The alarm list is written even when empty, because `fromJson` does not read it as an
    // optional key.
    QJsonObject object{{"alarms"_L1, alarmList}};
    insertOptional(object, "url"_L1, url);
    insertOptional(object, "location"_L1, location);
    insertOptional(object, "timeZoneIdentifier"_L1, timeZoneIdentifier);
    insertOptional(object, "priority"_L1, priority);
    if (startComponents)
        object.insert("startComponents"_L1, dateComponentsJson(*startComponents));
    insertOptional(object, "isCompleted"_L1, isCompleted);
    insertOptional(object, "completionDate"_L1, completionDate);
    return object;
}

Result<RestorableFields, JsonDecodeError> RestorableFields::fromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    RestorableFields fields;
    fields.url = reader.optionalString("url"_L1);
    fields.location = reader.optionalString("location"_L1);
    fields.timeZoneIdentifier = reader.optionalString("timeZoneIdentifier"_L1);
    fields.alarms = reader.values<DeletedItemAlarm>("alarms"_L1, DeletedItemAlarm::fromJson);
    fields.priority = reader.optionalInteger("priority"_L1);
    fields.startComponents = reader.optionalValue<DateComponents>("startComponents"_L1, dateComponentsFromJson);
    fields.isCompleted = reader.optionalBoolean("isCompleted"_L1);
    fields.completionDate = reader.optionalDate("completionDate"_L1);
    return reader.result(fields);
}

bool alarmsAreRestorable(const CalendarItem &item)
{
    // An item without alarms passes.
    return std::ranges::all_of(item.alarms(), [](const Alarm &alarm) { return alarm.isPlain(); });
}

} // namespace talvor

/*
 * Converts one widget row to and from a JSON object and builds the text of a due signature. Both
 * conversions use the same key names, and the optional fields are handled apart from the required
 * ones in each direction. The signature is plain text made from the parts of a due date, so any
 * change to its format gives the same date a different signature.
 */
#include "store/widgetcontract/WidgetTask.h"

#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr QLatin1StringView taskIdKey = "id"_L1;
constexpr QLatin1StringView titleKey = "title"_L1;
constexpr QLatin1StringView timeKey = "time"_L1;
constexpr QLatin1StringView isReminderKey = "isReminder"_L1;
constexpr QLatin1StringView isAllDayKey = "isAllDay"_L1;
constexpr QLatin1StringView doneKey = "done"_L1;
constexpr QLatin1StringView colorHexKey = "colorHex"_L1;
constexpr QLatin1StringView itemIdentifierKey = "itemIdentifier"_L1;
constexpr QLatin1StringView externalIdentifierKey = "externalIdentifier"_L1;
constexpr QLatin1StringView dueSignatureKey = "dueSignature"_L1;

} // namespace

QJsonObject WidgetTask::toJson() const
{
    QJsonObject object{{taskIdKey, id}, {titleKey, title}, {isReminderKey, isReminder}, {isAllDayKey, isAllDay},
                       {doneKey, done}};
    insertOptional(object, timeKey, time);
    insertOptional(object, colorHexKey, colorHex);
    insertOptional(object, itemIdentifierKey, itemIdentifier);
    insertOptional(object, externalIdentifierKey, externalIdentifier);
    insertOptional(object, dueSignatureKey, dueSignature);
    return object;
}

std::optional<WidgetTask> WidgetTask::fromJson(const QJsonObject &object)
{
    JsonObjectReader reader(object);
    WidgetTask task;
    task.id = reader.string(taskIdKey);
    task.title = reader.string(titleKey);
    task.time = reader.optionalDate(timeKey);
    task.isReminder = reader.boolean(isReminderKey);
    task.isAllDay = reader.boolean(isAllDayKey);
    task.done = reader.boolean(doneKey);
    task.colorHex = reader.optionalString(colorHexKey);
    task.itemIdentifier = reader.optionalString(itemIdentifierKey);
    task.externalIdentifier = reader.optionalString(externalIdentifierKey);
    task.dueSignature = reader.optionalString(dueSignatureKey);
    // The fields are filled first and judged once here, so a partly read row never leaves this
    // method.
    if (reader.error())
        return std::nullopt;
    return task;
}

// Takes the six fields in the order the header's template passes them. A due date with only a day,
// 2025-3-14 and no time zone, gives "2025:3:14:_:_:_|_", while no components at all give "none".
QString WidgetTask::dueSignatureText(const std::optional<DueFields> &fields, const std::optional<QString> &timeZone)
{
    if (!fields)
        return u"none"_s;
    QStringList parts;
    // An absent field still adds its "_", so each value keeps its position: hour 9 without a
    // minute is "9:_", minute 9 without an hour is "_:9". Numbers are not padded.
    for (const std::optional<int> &field : *fields)
        parts.append(field ? QString::number(*field) : u"_"_s);
    return parts.join(u':') + u'|' + timeZone.value_or(u"_"_s);
}

} // namespace talvor

#include "store/widgetcontract/WidgetTask.h"

#include "store/widgetcontract/WidgetJsonFields.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString idKey = u"id"_s;
const QString titleKey = u"title"_s;
const QString timeKey = u"time"_s;
const QString isReminderKey = u"isReminder"_s;
const QString isAllDayKey = u"isAllDay"_s;
const QString doneKey = u"done"_s;
const QString colorHexKey = u"colorHex"_s;
const QString itemIdentifierKey = u"itemIdentifier"_s;
const QString externalIdentifierKey = u"externalIdentifier"_s;
const QString dueSignatureKey = u"dueSignature"_s;

} // namespace

QJsonObject WidgetTask::toJson() const
{
    QJsonObject object{{idKey, id}, {titleKey, title}, {isReminderKey, isReminder}, {isAllDayKey, isAllDay},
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
    WidgetJsonReader reader(object);
    WidgetTask task;
    task.id = reader.requiredString(idKey);
    task.title = reader.requiredString(titleKey);
    task.time = reader.optionalDate(timeKey);
    task.isReminder = reader.requiredBool(isReminderKey);
    task.isAllDay = reader.requiredBool(isAllDayKey);
    task.done = reader.requiredBool(doneKey);
    task.colorHex = reader.optionalString(colorHexKey);
    task.itemIdentifier = reader.optionalString(itemIdentifierKey);
    task.externalIdentifier = reader.optionalString(externalIdentifierKey);
    task.dueSignature = reader.optionalString(dueSignatureKey);
    if (!reader.isValid())
        return std::nullopt;
    return task;
}

QString WidgetTask::dueSignatureText(const std::optional<DueFields> &fields, const std::optional<QString> &timeZone)
{
    if (!fields)
        return u"none"_s;
    QStringList parts;
    for (const std::optional<int> &field : *fields)
        parts.append(field ? QString::number(*field) : u"_"_s);
    return parts.join(u':') + u'|' + timeZone.value_or(u"_"_s);
}

} // namespace talvor

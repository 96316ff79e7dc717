#include "store/widgetcontract/WidgetCompletion.h"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "store/widgetcontract/WidgetJsonFields.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString idKey = u"id"_s;
const QString taskKey = u"task"_s;
const QString requestedAtKey = u"requestedAt"_s;
const QString failedKey = u"failed"_s;

} // namespace

QString WidgetCompletion::fileName() const
{
    return fileName(id);
}

QString WidgetCompletion::fileName(const QUuid &id)
{
    return uuidText(id) + u".json"_s;
}

QByteArray WidgetCompletion::encode() const
{
    const QJsonObject object{{idKey, uuidText(id)},
                             {taskKey, task.toJson()},
                             {requestedAtKey, requestedAt.secondsSinceReference()},
                             {failedKey, failed}};
    return canonicalJson(object);
}

std::optional<WidgetCompletion> WidgetCompletion::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    WidgetJsonReader reader(document.object());
    const std::optional<QUuid> id = parseUuidText(reader.requiredString(idKey));
    const std::optional<WidgetTask> task = WidgetTask::fromJson(reader.requiredObject(taskKey));
    WidgetCompletion completion;
    completion.requestedAt = reader.requiredDate(requestedAtKey);
    completion.failed = reader.requiredBool(failedKey);
    if (!reader.isValid() || !id || !task)
        return std::nullopt;
    completion.id = *id;
    completion.task = *task;
    return completion;
}

} // namespace talvor

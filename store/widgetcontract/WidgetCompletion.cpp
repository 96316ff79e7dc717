/*
 * Converts a completion request to and from the JSON bytes of its command file. The file name
 * comes from the id alone, so a request rewritten with changed fields goes to the same path. The
 * encoded bytes are also what the pending deletions hash, so a change to the encoding makes
 * digests already stored stop matching.
 */
#include "store/widgetcontract/WidgetCompletion.h"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr QLatin1StringView completionIdKey = "id"_L1;
constexpr QLatin1StringView taskKey = "task"_L1;
constexpr QLatin1StringView requestedAtKey = "requestedAt"_L1;
constexpr QLatin1StringView failedKey = "failed"_L1;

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
    const QJsonObject object{{completionIdKey, uuidText(id)},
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
    JsonObjectReader reader(document.object());
    // The fields are read without a check in between; the reader's error and an id or task that
    // did not parse are tested together below, before the result is handed out.
    const std::optional<QUuid> id = parseUuidText(reader.string(completionIdKey));
    const std::optional<WidgetTask> task = WidgetTask::fromJson(reader.object(taskKey));
    WidgetCompletion completion;
    completion.requestedAt = reader.date(requestedAtKey);
    completion.failed = reader.boolean(failedKey);
    if (reader.error() || !id || !task)
        return std::nullopt;
    completion.id = *id;
    completion.task = *task;
    return completion;
}

} // namespace talvor

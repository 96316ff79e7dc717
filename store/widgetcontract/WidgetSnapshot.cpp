#include "store/widgetcontract/WidgetSnapshot.h"

#include "core/CanonicalJson.h"
#include "store/widgetcontract/WidgetJsonFields.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString generatedAtKey = u"generatedAt"_s;
const QString tasksKey = u"tasks"_s;
const QString languageKey = u"language"_s;
const QString hasAccessKey = u"hasAccess"_s;

} // namespace

QByteArray WidgetSnapshot::encode() const
{
    QJsonArray rows;
    for (const WidgetTask &task : tasks)
        rows.append(task.toJson());
    const QJsonObject object{{generatedAtKey, generatedAt.secondsSinceReference()},
                             {tasksKey, rows},
                             {languageKey, language},
                             {hasAccessKey, hasAccess}};
    return canonicalJson(object);
}

std::optional<WidgetSnapshot> WidgetSnapshot::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    WidgetJsonReader reader(document.object());
    WidgetSnapshot snapshot;
    snapshot.generatedAt = reader.requiredDate(generatedAtKey);
    const QJsonArray rows = reader.requiredArray(tasksKey);
    snapshot.language = reader.requiredString(languageKey);
    snapshot.hasAccess = reader.requiredBool(hasAccessKey);
    if (!reader.isValid())
        return std::nullopt;
    for (const QJsonValue &row : rows) {
        std::optional<WidgetTask> task = row.isObject() ? WidgetTask::fromJson(row.toObject()) : std::nullopt;
        if (!task)
            return std::nullopt;
        snapshot.tasks.append(std::move(*task));
    }
    return snapshot;
}

} // namespace talvor

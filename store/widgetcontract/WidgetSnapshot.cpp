/*
 * Turns a widget snapshot into JSON bytes and back. Both directions share the four key names
 * below, so renaming one changes writer and reader together, and files written earlier no longer
 * decode. Decoding is all or nothing: one bad key or one bad row gives no snapshot.
 */
#include "store/widgetcontract/WidgetSnapshot.h"

#include "core/CanonicalJson.h"
#include "core/json/JsonObjectReader.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr QLatin1StringView generatedAtKey = "generatedAt"_L1;
constexpr QLatin1StringView tasksKey = "tasks"_L1;
constexpr QLatin1StringView languageKey = "language"_L1;
constexpr QLatin1StringView hasAccessKey = "hasAccess"_L1;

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
    JsonObjectReader reader(document.object());
    WidgetSnapshot snapshot;
    snapshot.generatedAt = reader.date(generatedAtKey);
    const QJsonArray rows = reader.array(tasksKey);
    snapshot.language = reader.string(languageKey);
    snapshot.hasAccess = reader.boolean(hasAccessKey);
    // One check covers the four reads above, and it comes before the loop so that no row is
    // decoded for a broken object.
    if (reader.error())
        return std::nullopt;
    for (const QJsonValue &row : rows) {
        // A row that is not an object, such as a number, fails like a row that does not decode. An
        // empty array gives a snapshot without tasks.
        std::optional<WidgetTask> task = row.isObject() ? WidgetTask::fromJson(row.toObject()) : std::nullopt;
        if (!task)
            return std::nullopt;
        snapshot.tasks.append(std::move(*task));
    }
    return snapshot;
}

} // namespace talvor

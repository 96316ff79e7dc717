/*
 * Cuts a JSON array out of a model's answer that may have other text around it, and reads it as a
 * list of strings.
 */
#include "ai/analysis/TaskListJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace talvor {

std::optional<QJsonArray> bracketedJSONArray(const QString &answer)
{
    const qsizetype open = answer.indexOf(u'[');
    const qsizetype close = answer.lastIndexOf(u']');
    if (open < 0 || close < 0 || open >= close)
        return std::nullopt;
    QJsonParseError error;
    // The cut spans all brackets: in ["a"] see [1] it runs to the last one, so parsing fails and
    // the result is none.
    const QJsonDocument document = QJsonDocument::fromJson(answer.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

std::optional<QStringList> parseTaskListJSON(const QString &answer)
{
    const std::optional<QJsonArray> array = bracketedJSONArray(answer);
    if (!array)
        return std::nullopt;
    QStringList items;
    for (const QJsonValue &value : *array) {
        // One wrong element rejects the whole list: ["a", 1] gives none, not "a".
        if (!value.isString())
            return std::nullopt;
        const QString item = value.toString().trimmed();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace talvor

#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The JSON array of strings between the first "[" and the last "]" of a model's answer, each
// element trimmed and the empty ones dropped (duplicates kept); none when there is no such
// array or an element is not a string. "[]" is an empty list, a usable answer.
std::optional<QStringList> parseTaskListJSON(const QString &answer);

// The JSON array between the first "[" and the last "]" of an answer, both included; none
// without both in order or when that text is no JSON array.
std::optional<QJsonArray> bracketedJSONArray(const QString &answer);

} // namespace talvor

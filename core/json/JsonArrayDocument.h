#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// Reads a document that is one JSON array, each element by `decode(value, "[index]")`, which
// returns a Result<T, …>. All or nothing: none when the bytes are not a JSON array or when any
// element fails, so an older file that is half readable is never taken for a whole one.
template <typename T, typename Decode>
std::optional<QList<T>> decodeArrayDocument(const QByteArray &bytes, Decode decode)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<T> values;
    values.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        auto value = decode(array.at(index), QStringLiteral("[%1]").arg(index));
        if (!value)
            return std::nullopt;
        values.append(std::move(value).value());
    }
    return values;
}

} // namespace talvor

#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/preview/PreviewReference.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// A link between two referenced objects, identified by `id`.
struct PreviewLink {
    QString id;
    PreviewReference first;
    PreviewReference second;

    // {"id", "first", "second"}, each reference a nested object.
    QJsonObject toJson() const;
    static Result<PreviewLink, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const PreviewLink &other) const;
};

} // namespace talvor

#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/preview/PreviewObjectKind.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// A reference to one object the planning layer plans around: its kind and its key within
// the kind (what the key means belongs to whoever makes the reference).
struct PreviewReference {
    PreviewObjectKind kind = PreviewObjectKind::Task;
    QString key;

    // The kind's raw value, a colon and the key, nothing escaped ("reminderList:x:y"); also
    // the reference's identity in lists.
    QString keyString() const;

    // {"kind": raw value, "key": key}.
    QJsonObject toJson() const;
    // Both keys required; a kind text that is not a raw value is a data-corrupted error.
    static Result<PreviewReference, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // Keys compare as Unicode text: canonically equivalent keys are equal.
    bool operator==(const PreviewReference &other) const;
};

// Hashes the kind's raw value, then the key, consistently with ==.
size_t qHash(const PreviewReference &reference, size_t seed = 0);

} // namespace talvor

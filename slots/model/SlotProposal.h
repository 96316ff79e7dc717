#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// One pending offer of meeting times to one guest, waiting for the guest's answer.
struct SlotProposal {
    // An upper-case UUID text.
    QString id;
    // As entered.
    QString guestEmail;
    QString guestName;
    QString title;
    qint64 durationMinutes = 30;
    QString location;
    // The offered starts, in the order they were offered.
    QList<Date> slots;
    Date createdAt;
    // "icloud" or "exchange"; none in proposals of older versions.
    std::optional<QString> providerRaw;

    // A new id and `now` as its creation time.
    static SlotProposal create(Date now);

    // One key per field, instants as seconds since 2001; "providerRaw" left out when absent.
    QJsonObject toJson() const;
    // Every key but "providerRaw" (which may be missing or null) must be there with its type.
    static Result<SlotProposal, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path);

    bool operator==(const SlotProposal &) const = default;
};

} // namespace talvor

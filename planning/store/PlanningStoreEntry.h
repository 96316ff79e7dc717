#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/CanonicalObjectWriter.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace talvor {

// One planning record as the planning store keeps and syncs it.
struct PlanningStoreEntry {
    // The record name, equal to its key in the state's records.
    QString name;
    // The record type ("TalvorObjectV1", ...).
    QString type;
    // The record's canonical JSON payload.
    QByteArray payload;
    // 1 for a new entry, one more on every change of the payload.
    qint64 generation = 1;
    // Whether the current payload still has to be sent to the cloud.
    bool dirty = true;
    // The cloud record's archived system fields as the cloud last returned them.
    std::optional<QByteArray> systemFields;

    // Appends the entry's canonical JSON: "dirty", "generation", "name", "payload" (Base64),
    // "systemFields" (Base64, left out when absent), "type".
    void writeCanonicalJson(CanonicalJsonText &out) const;
    // Every key but "systemFields" required; bytes as standard Base64 text.
    static Result<PlanningStoreEntry, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // Field by field, bytes by content.
    bool operator==(const PlanningStoreEntry &) const = default;
    // Whether the payloads hold the same bytes; quick for entries copied from one another,
    // which mostly share them.
    bool samePayload(const PlanningStoreEntry &other) const
    {
        return (payload.constData() == other.payload.constData() && payload.size() == other.payload.size()) ||
            payload == other.payload;
    }
};

} // namespace talvor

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

    // Field by field, bytes by content. The numbers are compared first and texts or bytes
    // copied from one another are equal at once: whole states are compared where mostly one
    // entry changed (its generation with it), and loads of one state share their data.
    bool operator==(const PlanningStoreEntry &other) const
    {
        return generation == other.generation && dirty == other.dirty && sharedOrEqual(name, other.name)
            && sharedOrEqual(type, other.type) && samePayload(other) && systemFields == other.systemFields;
    }
    // Whether the payloads hold the same bytes; quick for entries copied from one another,
    // which mostly share them.
    bool samePayload(const PlanningStoreEntry &other) const { return sharedOrEqual(payload, other.payload); }

    // Texts or bytes equal: at once when one is a copy of the other.
    template <typename Data> static bool sharedOrEqual(const Data &a, const Data &b)
    {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
};

} // namespace talvor

#pragma once

#include "core/Result.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The first version of a time block (record type "TalvorTimeBlockV1", record name = `id`):
// the planned placement of one reminder as a history of revisions, durations in whole
// minutes. Still read from older data and upgraded to PlanningSlotV2 before use.
struct PlanningSlot {
    struct Revision {
        // UUID text, unique within the slot.
        QString id;
        // The revisions this one replaces: sorted by code point, no repeats, never itself.
        QStringList parents;
        // Milliseconds since 1970-01-01 00:00 UTC; none leaves the reminder unplaced.
        std::optional<qint64> startMilliseconds;
        // 1 to 10080 (one week).
        qint64 durationMinutes = 0;
        // A zone of the time-zone database.
        QString timeZone;

        // An absent start is left out of the object.
        QJsonObject toJson() const;
        // The canonical JSON of toJson(), written directly.
        void writeCanonicalJson(CanonicalJsonText &out) const;
        static Result<Revision, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

        // Texts compare as Unicode text (canonically equivalent texts are equal).
        bool operator==(const Revision &other) const;
    };

    qint64 schemaVersion = 1;
    // "slot-" + reminderReferenceID.
    QString id;
    // A planning identifier.
    QString reminderReferenceID;
    // At least one; their parent links form no cycle.
    QList<Revision> revisions;

    // Every rule above; PlanningError::UnsupportedRecord at the first broken one.
    Result<void, PlanningError> validate() const;

    // This slot and `other` united: the same id and reference, every revision of both (one
    // revision id always holding the same content), sorted by id, and valid as a whole.
    Result<PlanningSlot, PlanningError> merge(const PlanningSlot &other) const;

    QJsonObject toJson() const;
    // The canonical JSON of toJson(), written directly.
    void writeCanonicalJson(CanonicalJsonText &out) const;
    static Result<PlanningSlot, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const PlanningSlot &other) const;
};

} // namespace talvor

#pragma once

#include "core/Result.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningError.h"
#include "planning/records/PlanningSlot.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The time block in use (record type "TalvorTimeBlockV2", record name = `id`): the planned
// placement of one reminder as a history of revisions, durations in seconds. Two devices
// change a placement by adding revisions that name the ones they replace; histories merge by
// union, and every reader picks the same effective revision.
struct PlanningSlotV2 {
    struct Revision {
        // UUID text, unique within the slot.
        QString id;
        // The revisions this one replaces: sorted by code point, no repeats, never itself.
        QStringList parents;
        // Milliseconds since 1970-01-01 00:00 UTC; none leaves the reminder unplaced.
        std::optional<qint64> startMilliseconds;
        // Finite and not below zero (0 and -0 are accepted); no upper limit.
        double durationSeconds = 0;
        // A zone of the time-zone database.
        QString timeZone;

        // An absent start is left out of the object.
        QJsonObject toJson() const;
        // The canonical JSON of toJson(), written directly.
        void writeCanonicalJson(CanonicalJsonText &out) const;
        static Result<Revision, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

        // Durations compare as numbers; texts as Unicode text.
        bool operator==(const Revision &other) const;
    };

    qint64 schemaVersion = 2;
    // "slot2-" + reminderReferenceID.
    QString id;
    // A planning identifier.
    QString reminderReferenceID;
    // At least one; their parent links form no cycle.
    QList<Revision> revisions;

    // The second version of `slot`: the same revisions with durations in seconds, validated
    // before and after.
    static Result<PlanningSlotV2, PlanningError> upgrading(const PlanningSlot &slot);

    // The revisions no revision of `revisions` names as a parent, sorted by id.
    static QList<Revision> heads(const QList<Revision> &revisions);

    // The effective revision: among the heads, the first by id without a planned start, else
    // the first by id; none for an empty list.
    static std::optional<Revision> currentRevision(const QList<Revision> &revisions);

    // Every rule above; PlanningError::UnsupportedRecord at the first broken one.
    Result<void, PlanningError> validate() const;

    // Both slots valid, then united as PlanningSlot::merge unites.
    Result<PlanningSlotV2, PlanningError> merge(const PlanningSlotV2 &other) const;

    QJsonObject toJson() const;
    // The canonical JSON of toJson(), written directly.
    void writeCanonicalJson(CanonicalJsonText &out) const;
    static Result<PlanningSlotV2, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const PlanningSlotV2 &other) const;
};

} // namespace talvor

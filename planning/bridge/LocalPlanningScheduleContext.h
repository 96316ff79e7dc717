#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"
#include "planning/store/ScheduleStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace talvor {

// The time-block revisions one journalled change of reminder schedules adds, built against
// the histories this computer last saw, so that the replay writes exactly these revisions.
// Every error of its own is PlanningError::UnsupportedRecord.
struct LocalPlanningScheduleContext {
    using Revision = PlanningSlotV2::Revision;
    // A reminder's external identifier -> the revision history of its time block, sorted
    // ascending by revision id.
    using Histories = QMap<QString, QList<Revision>>;

    // Always 1.
    qint64 version = 1;
    // The full history of each changed reminder's block after the change.
    Histories edits;

    // One new revision for every reminder whose row differs between `before` and `after`,
    // on top of the heads of its history in `observed`: the start when the reminder is on
    // the calendar, the duration of its row after (else before), systemTimeZoneName() and a
    // random id. Repeated external identifiers on either side fail.
    static Result<LocalPlanningScheduleContext, PlanningStoreError> build(const QList<ScheduleStore::SyncRecord> &before,
                                                                        const QList<ScheduleStore::SyncRecord> &after,
                                                                        const Histories &observed);

    // The histories of the reminders the projection binds, from the effective time blocks of
    // `state`; one revision id with two contents fails.
    static Result<Histories, PlanningStoreError> observedHistories(const PlanningStoreState &state,
                                                                   const PlanningProjection &projection);

    // A stored context: decoded, valid, and exactly what it re-encodes to.
    static Result<LocalPlanningScheduleContext, PlanningStoreError> decodeChecked(const QByteArray &bytes);

    // Version 1, no empty key, every history valid as the revisions of one time block.
    static Result<void, PlanningStoreError> validate(qint64 version, const Histories &edits);

    // The JSON with sorted keys that a journal entry keeps.
    Result<QByteArray, PlanningStoreError> encoded() const;

    QJsonObject toJson() const;
    static Result<LocalPlanningScheduleContext, JsonDecodeError> fromJson(const QJsonValue &json,
                                                                        const QString &path = {});

    bool operator==(const LocalPlanningScheduleContext &) const = default;
};

// The revision id one operation gives one reminder: a version-5-style UUID from the first 16
// bytes of the SHA-256 of the JSON array [operation, reminder] ("/" written "\/"), upper case.
// Depends only on the two texts. Fails for a text that is not valid UTF-16.
Result<QString, PlanningStoreError> scheduleContextID(const QString &operation, const QString &reminder);

// Milliseconds since 1970, truncated toward zero; none stays none. Fails for an instant not
// finite or 10^12 seconds or more from 1970.
Result<std::optional<qint64>, PlanningStoreError> epochMilliseconds(const std::optional<Date> &date);

} // namespace talvor

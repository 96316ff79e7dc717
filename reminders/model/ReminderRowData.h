#pragma once

#include "core/Date.h"
#include "platform/eventstore/Reminder.h"
#include "store/eventkit/ExternalEditRevision.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace talvor {

// The display row of one reminder, as the reminder screens draw it.
struct ReminderRowData {
    ReminderPtr reminder;
    // The reminder's calendar item identifier, the row's identity.
    QString id;
    // The store's title; the localised "Untitled" only when the reminder has none at all.
    QString title;
    QString notes;
    std::optional<Date> due;
    // Planned duration in seconds; only when the stored one is above 0.
    std::optional<double> duration;
    // The reminder's revision when the row was built.
    std::optional<ExternalEditRevision> revision;

    // The row of `reminder` (not null): `due` when given, else the date its due components
    // name in `zone` (floating components are read there).
    static ReminderRowData make(const ReminderPtr &reminder, std::optional<Date> due, std::optional<double> duration,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The placeholder title of a reminder without one, in the interface language.
    static QString untitled();

    // Every field but the reminder object: texts up to canonical equivalence, dates as
    // instants, durations by value.
    bool operator==(const ReminderRowData &other) const;
};

} // namespace talvor

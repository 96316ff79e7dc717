#pragma once

#include "core/Date.h"
#include "platform/eventstore/DateComponents.h"
#include "platform/eventstore/Reminder.h"

#include <QList>
#include <QTimeZone>

#include <optional>

namespace talvor {

// The due instants of a list of reminders, side by side with it, so that a count or a filter
// over thousands of reminders compares plain values. The instant a reminder's due components
// name is worked out again only when they differ from those it was last worked out from at
// that place in the list, in that zone: a reminder changed in place, or another one in its
// place, gets its own.
class ReminderDueDates {
public:
    // The due instant of each of `reminders`, floating components read in `zone`; valid until
    // the next call.
    const QList<std::optional<Date>> &of(const QList<ReminderPtr> &reminders, const QTimeZone &zone);
    // The list's entry at `from` moved to `to`, or left it: what was worked out moves with it,
    // so the entries between are not worked out again.
    void move(qsizetype from, qsizetype to);
    void remove(qsizetype at);

private:
    QTimeZone m_zone;
    QList<std::optional<DateComponents>> m_components;
    QList<std::optional<Date>> m_dues;
};

} // namespace talvor

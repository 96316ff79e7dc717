#pragma once

#include "planning/edittarget/EditTarget.h"
#include "capture/rules/CaptureDraft.h"
#include "core/Clock.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

// Where accepted drafts are written: the reminders model and the calendar model.
struct CaptureItemServices {
    std::function<QCoro::Task<bool>(QString title, std::optional<QString> listID, std::optional<Date> due, QString notes,
                                    std::optional<RecurrenceRule> rule)>
        addReminder;
    std::function<QCoro::Task<bool>(EditTarget target)> createEvent;
    // The calendar new events go to, when the draft names none.
    std::function<std::optional<QString>()> defaultEventCalendar;
    // The calendar's items again, after a reminder was added.
    std::function<QCoro::Task<>()> reloadCalendar;
};

// Turns one accepted draft into a reminder or an event. Main thread.
class CaptureItemWriter {
public:
    CaptureItemWriter(CaptureItemServices services, const Clock &clock);

    // True when the item was saved. A reminder is due at the draft's start and repeats only
    // with one; an event without a start begins at the nearest quarter hour and lasts an hour
    // when it has no end.
    QCoro::Task<bool> create(CaptureDraft draft, QString title) const;

    // The editor copy of a new event for the draft.
    EditTarget eventTarget(const CaptureDraft &draft, const QString &title) const;

private:
    CaptureItemServices m_services;
    const Clock &m_clock;
};

} // namespace talvor

#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

// A proposed place in time for a reminder without a due date.
struct ScheduleProposal {
    // The reminder's external identifier.
    QString id;
    QString title;
    Date start;
    // Seconds: the reminder's planned duration.
    double duration = 0;
    friend bool operator==(const ScheduleProposal &, const ScheduleProposal &) = default;
};

// What the reminders screens ask of the calendar beside them: to place reminders into its free
// time, to show a day, and to read its items again after a save. The calendar's screen model
// answers it; the reminders side never sees that model. Main thread.
class ReminderCalendar : public QObject {
public:
    using QObject::QObject;

    // The calendar's items again, from the store.
    virtual QCoro::Task<> reload() = 0;
    // Places one reminder into the first free working time of the next `days` days; the
    // start it got, or none when no time was free or the write failed.
    virtual QCoro::Task<std::optional<Date>> autoScheduleReminders(QString externalID, int days) = 0;
    // Places for every reminder without a due date over the next `days` days, unsaved.
    virtual QCoro::Task<QList<ScheduleProposal>> proposeSchedule(int days) = 0;
    // Saves the proposals; how many were placed.
    virtual QCoro::Task<int> applyScheduleProposals(QList<ScheduleProposal> proposals) = 0;
    // Shows the day of `date` in the calendar's day view.
    virtual void showDay(Date date) = 0;
    // Ends the calendar's selection, when it has one.
    virtual void clearSelection() = 0;
    // The days, weeks and time zone the calendar shows.
    virtual const CivilCalendar &calendar() const = 0;
    // The length of a placed reminder without one of its own, in minutes.
    virtual qint64 reminderDurationMinutes() const = 0;
};

} // namespace talvor

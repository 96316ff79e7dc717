#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "links/drag/DragPayloads.h"
#include "reminders/model/ReminderRowData.h"
#include "reminders/sidebar/model/ClockDeadline.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace talvor {

class ReminderCalendar;
class RemindersSidebarHost;
class RemindersViewModel;

// Due before the start of today; earlier today is not overdue.
bool isReminderOverdue(Date due, Date now, const CivilCalendar &calendar);
// The notes as a row shows them: trimmed of white space and line breaks.
QString reminderRowNotes(const QString &notes);

// The actions of one reminder row and the little state they leave on it: whether a placement
// into a free window runs, the notice when none was found (3 s) and the green border after a
// drop (0.7 s). The tasks go on when the row goes. Main thread only.
class ReminderRowActions : public QObject {
    Q_OBJECT

public:
    struct Services {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        RemindersSidebarHost &host;
    };

    static constexpr int placementDays = 14;
    static constexpr double noticeSeconds = 3;
    static constexpr double dropConfirmationSeconds = 0.7;

    ReminderRowActions(Services services, ReminderRowData row, QObject *parent = nullptr);

    void setRow(ReminderRowData row) { m_row = std::move(row); }
    const ReminderRowData &row() const { return m_row; }
    QString externalID() const;

    bool isScheduling() const { return m_isScheduling; }
    const std::optional<QString> &scheduleNotice() const { return m_notice; }
    bool dropConfirmed() const { return m_dropConfirmed; }
    // Ends the notice and the confirmation whose time is over on the clock.
    void expireIfDue();

    QCoro::Task<> complete();
    // Places the reminder at the next free start of the coming two weeks; one at a time.
    QCoro::Task<> findFreeWindow();
    QCoro::Task<> removeFromCalendar();
    QCoro::Task<> deleteReminder();
    // Links the first dropped item; the border turns green only when the link was made.
    QCoro::Task<> linkDropped(ContextDrag item);

    // Keeps the context panel on the reminder while it is edited (and off it after).
    void editingChanged(bool started);

Q_SIGNALS:
    void changed();

private:
    Services m_services;
    ReminderRowData m_row;
    bool m_isScheduling = false;
    std::optional<QString> m_notice;
    bool m_dropConfirmed = false;
    ClockDeadline m_noticeEnd;
    ClockDeadline m_confirmationEnd;
};

} // namespace talvor

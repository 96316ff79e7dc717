#pragma once

#include "planning/edittarget/EditTarget.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace talvor {

// The rules of the event inspector over its own copy of an item: which sections show, what
// each field does to the copy (the end follows a moved start, a repeat choice proposes an end,
// guests are checked addresses), the texts of the choices, and the steps of the save flow.
// The inspector widget shows it and hands the copy back; nothing here touches the store.
class InspectorForm {
public:
    enum class Kind { NewEvent, Event, Reminder };

    // One row of the alert or travel-time menu: its label and the minutes it stores (none:
    // no alert, no travel time).
    struct Choice {
        QString label;
        std::optional<int> minutes;
    };

    // What pressing Save leads to next.
    enum class SaveStep { AskScope, AskInvitations, Save };

    static constexpr int minimumInterval = 2;
    static constexpr int maximumInterval = 60;

    static QList<Choice> alertChoices();
    static QList<Choice> travelChoices();

    explicit InspectorForm(EditTarget target, QList<StoreCalendar> calendars = {}, CivilCalendar calendar = {});

    const EditTarget &target() const { return m_target; }
    const QList<StoreCalendar> &calendars() const { return m_calendars; }
    Kind kind() const;
    // The calendar menu, location, URL, guests, all-day, availability, travel and repeat.
    bool showsEventFields() const { return kind() != Kind::Reminder; }

    // --- Fields ------------------------------------------------------------------------------
    void setTitle(const QString &title) { m_target.title = title; }
    // Moves the end with the start: by whole days for an all-day item, else by the old
    // length (an hour when there was none).
    void setStart(Date start);
    // What the End field gives: for an all-day item its last day (the end becomes the start of
    // the day after it); never before the start.
    void setEnd(Date end);
    // What the End field shows: for an all-day item its last day, not the next day's start.
    Date shownEnd() const;
    void setAllDay(bool allDay) { m_target.isAllDay = allDay; }
    void selectCalendar(const QString &identifier) { m_target.calendarID = identifier; }
    void setAvailability(Availability availability) { m_target.availability = availability; }
    void setLocation(const QString &location) { m_target.location = location; }
    void setUrl(const QString &url) { m_target.url = url; }
    void setNotes(const QString &notes) { m_target.notes = notes; }
    void setAlertMinutes(std::optional<int> minutes) { m_target.alertMinutes = minutes; }
    void setTravelMinutes(std::optional<int> minutes) { m_target.travelMinutes = minutes; }
    // A repeat choice picked in the menu; a new item that starts to repeat gets the default
    // end, "does not repeat" drops the end.
    void setRecurrence(EditTarget::RecurrenceFreq recurrence);
    // Kept within 2 to 60.
    void setRecurrenceInterval(int interval);
    // The "Ends" switch: on keeps a stored end or proposes the default one.
    void setRecurrenceEnds(bool ends);
    // A day picked in the end field: a time already stored for that day stays, else its last
    // second.
    void pickRecurrenceEnd(Date picked);

    // --- Guests ------------------------------------------------------------------------------
    // Adds the typed address (trimmed) as a pending guest; false, changing nothing, for text
    // that is not a guest address with a dot or that is already a guest.
    bool addTypedGuest(const QString &text);
    void removeGuest(const QString &email);
    // The invite button: adds the typed address when it is one, then marks the copy to send
    // invitations; false when there is no guest to invite.
    bool prepareInviteAndSave(const QString &text);

    // --- Texts -------------------------------------------------------------------------------
    // The chosen calendar's title, or "Calendar".
    QString calendarTitle() const;
    // The chosen calendar's colour, or `accent`.
    QColor calendarColor(const QColor &accent) const;
    QString repeatLabel(EditTarget::RecurrenceFreq recurrence) const;
    QString intervalLabel() const;
    // The full name of the start's weekday in the interface language.
    QString weekdayName() const;
    // 23:59:59 of the day three months after the start.
    Date defaultRecurrenceEnd() const;
    Date normalizedRecurrenceEnd(Date picked, std::optional<Date> current) const;
    // What the end field shows: the end, or the default while there is none.
    Date recurrenceEndShown() const { return m_target.recurrenceEnd.value_or(defaultRecurrenceEnd()); }

    // --- Saving ------------------------------------------------------------------------------
    // A title with more than spaces and tabs.
    bool canSave() const;
    // Save pressed: a repeating event asks for the scope; else as chooseScope(this event).
    SaveStep saveTapped();
    bool offersThisEventOnly() const { return !m_target.recurrenceChanged(m_calendar); }
    bool offersFutureEvents() const { return !m_target.isDetached; }
    // The scope chosen: guests are asked about invitations next, else the copy is saved.
    SaveStep chooseScope(Span span);
    // The invitation question answered: send or save without sending.
    void chooseInvitations(bool send) { m_target.sendInvitations = send; }

private:
    EditTarget m_target;
    QList<StoreCalendar> m_calendars;
    CivilCalendar m_calendar;
};

} // namespace talvor

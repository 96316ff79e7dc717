/*
 * Keeps one edited copy of an item consistent while its fields change, and turns its values into
 * the texts an inspector shows. Setters adjust dependent values at once: a moved start carries the
 * end along, and a repeat choice sets or drops the repeat end. An all-day end is stored as the
 * start of the following day but shown as the last day, so setEnd and shownEnd convert in opposite
 * directions. Saving runs from saveTapped through chooseScope, and each returned step tells the
 * caller what to ask next.
 */
#include "calendar/editors/session/InspectorForm.h"

#include "core/GuestAddress.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "platform/eventstore/CalendarQColor.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using RecurrenceFreq = EditTarget::RecurrenceFreq;

// Compares in composed Unicode form (NFC), so an accented letter typed as one character equals the
// same letter typed as a base plus a combining mark.
bool sameAddress(const QString &a, const QString &b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

// An empty value and 0 differ: the first means no alert, the second an alert at the start itself.
// One day is stored as 1440 minutes.
QList<InspectorForm::Choice> InspectorForm::alertChoices()
{
    return {{localized(u"Нет", u"None"), std::nullopt},
            {localized(u"В момент начала", u"At time of event"), 0},
            {localized(u"За 5 минут", u"5 minutes before"), 5},
            {localized(u"За 15 минут", u"15 minutes before"), 15},
            {localized(u"За 30 минут", u"30 minutes before"), 30},
            {localized(u"За 1 час", u"1 hour before"), 60},
            {localized(u"За 1 день", u"1 day before"), 1440}};
}

QList<InspectorForm::Choice> InspectorForm::travelChoices()
{
    return {{localized(u"Нет", u"None"), std::nullopt},  {localized(u"15 минут", u"15 minutes"), 15},
            {localized(u"30 минут", u"30 minutes"), 30}, {localized(u"45 минут", u"45 minutes"), 45},
            {localized(u"1 час", u"1 hour"), 60},        {localized(u"1,5 часа", u"1.5 hours"), 90},
            {localized(u"2 часа", u"2 hours"), 120}};
}

InspectorForm::InspectorForm(EditTarget target, QList<StoreCalendar> calendars, CivilCalendar calendar)
    : m_target(std::move(target)), m_calendars(std::move(calendars)), m_calendar(std::move(calendar))
{
}

InspectorForm::Kind InspectorForm::kind() const
{
    // Has to come first, because a new event has no item to ask whether it is a reminder.
    if (!m_target.item)
        return Kind::NewEvent;
    return m_target.item->asReminder() ? Kind::Reminder : Kind::Event;
}

void InspectorForm::setStart(Date start)
{
    const Date oldStart = m_target.start;
    m_target.start = start;
    if (m_target.isAllDay) {
        // An all-day item from Monday to Wednesday ends on Thursday at 00:00, which counts 3 days;
        // moved to Friday it ends on Monday at 00:00. The minimum of 1 keeps the item at least one
        // day long.
        const int days = std::max(m_calendar.daysBetween(oldStart, m_target.end), 1);
        m_target.end = m_calendar.addingDays(start, days).value_or(start);
        return;
    }
    // Measured from the old start, since the copy already holds the new one. 10:00 to 11:30 moved
    // to 14:00 ends at 15:30; a zero, negative or non-finite length becomes one hour.
    const double length = m_target.end.secondsSince(oldStart);
    m_target.end = start.addingSeconds(length > 0 && std::isfinite(length) ? length : 3600);
}

void InspectorForm::setEnd(Date end)
{
    if (!m_target.isAllDay) {
        m_target.end = std::max(end, m_target.start);
        return;
    }
    // Any time on the 12th gives the 13th at 00:00 as the stored end. A day before the start falls
    // back to the start's own day.
    const Date lastDay = m_calendar.startOfDay(std::max(end, m_target.start));
    m_target.end = m_calendar.addingDays(lastDay, 1).value_or(lastDay);
}

Date InspectorForm::shownEnd() const
{
    if (!m_target.isAllDay)
        return m_target.end;
    // One second before the 13th at 00:00 lies on the 12th, which is the day shown. The start's
    // day is the lower bound, so an end equal to the start does not show the day before.
    return std::max(m_calendar.startOfDay(m_target.end.addingSeconds(-1)), m_calendar.startOfDay(m_target.start));
}

void InspectorForm::setRecurrence(RecurrenceFreq recurrence)
{
    m_target.recurrence = recurrence;
    // An existing item that starts to repeat gets no proposed end here; it repeats without one
    // until an end is set.
    if (recurrence == RecurrenceFreq::None)
        m_target.recurrenceEnd.reset();
    else if (!m_target.item && !m_target.recurrenceEnd)
        m_target.recurrenceEnd = defaultRecurrenceEnd();
}

void InspectorForm::setRecurrenceInterval(int interval)
{
    m_target.recurrenceInterval = std::clamp(interval, minimumInterval, maximumInterval);
}

void InspectorForm::setRecurrenceEnds(bool ends)
{
    if (!ends)
        m_target.recurrenceEnd.reset();
    else if (!m_target.recurrenceEnd)
        m_target.recurrenceEnd = defaultRecurrenceEnd();
}

void InspectorForm::pickRecurrenceEnd(Date picked)
{
    // The limit is the start of the first day, not the start time, so picking the first day itself
    // stays possible.
    m_target.recurrenceEnd =
        normalizedRecurrenceEnd(std::max(picked, m_calendar.startOfDay(m_target.start)), m_target.recurrenceEnd);
}

bool InspectorForm::addTypedGuest(const QString &text)
{
    const QString address = text.trimmed();
    if (!isGuestAddress(address) || !address.contains(u'.'))
        return false;
    // Checked before appending, so an address already listed keeps its entry and its reply status.
    const bool known = std::ranges::any_of(
        m_target.invitees, [&](const EditTarget::Invitee &invitee) { return sameAddress(invitee.email, address); });
    if (known)
        return false;
    m_target.invitees.append({address, EditTarget::Invitee::Status::Pending});
    return true;
}

void InspectorForm::removeGuest(const QString &email)
{
    m_target.invitees.removeIf([&](const EditTarget::Invitee &invitee) { return sameAddress(invitee.email, email); });
}

bool InspectorForm::prepareInviteAndSave(const QString &text)
{
    // The result is ignored on purpose: with an empty field or a known address, the guests already
    // listed can still be invited.
    addTypedGuest(text);
    if (m_target.invitees.isEmpty())
        return false;
    m_target.sendInvitations = true;
    return true;
}

QString InspectorForm::calendarTitle() const
{
    for (const StoreCalendar &calendar : m_calendars) {
        if (m_target.calendarID && calendar.identifier == *m_target.calendarID)
            return calendar.title;
    }
    return localized(u"Календарь", u"Calendar");
}

QColor InspectorForm::calendarColor(const QColor &accent) const
{
    for (const StoreCalendar &calendar : m_calendars) {
        // A chosen calendar whose colour is invalid also falls through to the accent.
        if (m_target.calendarID && calendar.identifier == *m_target.calendarID && calendar.color.isValid())
            return qColor(calendar.color);
    }
    return accent;
}

QString InspectorForm::weekdayName() const
{
    return formatDate(m_target.start, u"EEEE"_qs, localizedLocale(), m_calendar);
}

QString InspectorForm::repeatLabel(RecurrenceFreq recurrence) const
{
    switch (recurrence) {
    case RecurrenceFreq::None:
        // For an item that already repeats, choosing no repetition ends the series, so the label
        // says that instead.
        return m_target.isRecurring ? localized(u"Завершить этим событием", u"End with this event")
                                    : localized(u"Не повторять", u"Does not repeat");
    case RecurrenceFreq::Daily:
        return localized(u"Каждый день", u"Every day");
    case RecurrenceFreq::EveryN:
        return localized(u"Каждые N дней", u"Every N days");
    case RecurrenceFreq::Weekly:
        return localizedFormat(u"Каждую неделю (%@)", u"Every week (%@)", {weekdayName()});
    case RecurrenceFreq::Monthly:
        return localizedFormat(u"Каждый месяц (%d-го)", u"Every month (on the %d)",
                               {qint64(m_calendar.components(m_target.start).day)});
    }
    return {};
}

QString InspectorForm::intervalLabel() const
{
    return localizedFormat(u"Каждые %d дн.", u"Every %d days", {qint64(m_target.recurrenceInterval)});
}

Date InspectorForm::defaultRecurrenceEnd() const
{
    // A start on 15 January at 10:00 gives 15 April at 23:59:59.
    return normalizedRecurrenceEnd(m_calendar.addingMonths(m_target.start, 3).value_or(m_target.start), std::nullopt);
}

Date InspectorForm::normalizedRecurrenceEnd(Date picked, std::optional<Date> current) const
{
    // Picking the same day again returns the stored end unchanged, with its own time of day.
    if (current && m_calendar.isSameDay(*current, picked))
        return *current;
    // Goes through the start of the next day and back one second, so days of 23 or 25 hours also
    // end at their last second.
    const std::optional<Date> nextDay = m_calendar.addingDays(m_calendar.startOfDay(picked), 1);
    return nextDay ? m_calendar.startOfDay(*nextDay).addingSeconds(-1) : picked;
}

bool InspectorForm::canSave() const
{
    return !trimmedOfSpacesAndTabs(m_target.title).isEmpty();
}

InspectorForm::SaveStep InspectorForm::saveTapped()
{
    if (m_target.isRecurring)
        return SaveStep::AskScope;
    return chooseScope(Span::ThisEvent);
}

// A single event passes through here too, with the scope already fixed. A repeating event with
// guests takes AskScope, then AskInvitations; a single one without guests goes straight to Save.
InspectorForm::SaveStep InspectorForm::chooseScope(Span span)
{
    m_target.span = span;
    return m_target.invitees.isEmpty() ? SaveStep::Save : SaveStep::AskInvitations;
}

} // namespace talvor

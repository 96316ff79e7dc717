/*
 * Refuses the saves that would drop data the simple editor cannot hold. Each check compares the
 * editor's copy with the stored item and returns the text for the first obstacle it meets, or
 * nothing when the save may go on. Guests and a structured location block any edit of an event,
 * whatever was changed. Alarms and recurrence block only when the copy changed them, so an edit of
 * another field passes.
 */
#include "calendar/model/LossyEdits.h"

#include "core/LocalizedText.h"
#include "core/SlotMarker.h"

#include <algorithm>

namespace talvor {
namespace {

// One relative display alarm is all the editor shows; anything more would be replaced.
bool hasAlarmsBeyondOne(const CalendarItem &item)
{
    // An empty list gives false, as does a single relative plain alarm. One alarm with an absolute
    // date is enough for true, even alone.
    const QList<Alarm> &alarms = item.alarms();
    return alarms.size() > 1 || std::any_of(alarms.begin(), alarms.end(), [](const Alarm &alarm) {
               return alarm.absoluteDate || !alarm.isPlain();
           });
}

} // namespace

bool alertChanged(const EditTarget &target)
{
    // Compares with the value loaded into the copy, not with the stored alarms, so an item with
    // several alarms counts as unchanged until the user picks another alert.
    return target.alertMinutes != target.loadedAlertMinutes;
}

std::optional<QString> lossyEventEdit(const EditTarget &target, const Event &event, const CivilCalendar &calendar)
{
    // The marker sits in the notes, so a booked meeting is recognised even with no attendees and
    // no organizer. Missing notes are parsed as an empty string.
    const bool booked = parseSlotMarker(event.notes().value_or(QString())).slotIdentifier.has_value();
    if (!event.attendees().isEmpty() || event.organizer() || booked)
        return localized(u"Событие с участниками нельзя безопасно изменить в Talvor без точных серверных данных "
                         u"приглашения. Отредактируйте его в приложении календаря.",
                         u"An event with guests can't be edited safely in Talvor without exact server invitation "
                         u"state. Edit it in your calendar app.");
    if (event.structuredLocation())
        return localized(u"Событие содержит структурированную геопозицию, которую Talvor пока не может изменить без "
                         u"потерь. Отредактируйте его в приложении календаря.",
                         u"This event has a structured location that Talvor can't edit losslessly yet. Edit it in "
                         u"your calendar app.");
    if (alertChanged(target) && hasAlarmsBeyondOne(event))
        return localized(u"Событие содержит несколько или абсолютное напоминание. Talvor сохранил их без изменений; "
                         u"измените напоминания в приложении календаря.",
                         u"This event has multiple or absolute alerts. Talvor preserved them unchanged; edit its "
                         u"alerts in your calendar app.");
    // The stored rules are judged against the event's own start, because that is the start they
    // were written for; the copy's start stands in only when the event has none.
    if (target.recurrenceChanged(calendar) &&
        !recurrenceIsSimple(event.recurrenceRules(), event.startDate().value_or(target.start), calendar))
        return localized(u"Существующее правило повтора нельзя безопасно заменить упрощённым правилом Talvor. "
                         u"Измените повтор в приложении календаря.",
                         u"An existing recurrence rule can't be safely replaced by Talvor's simpler rule. Edit "
                         u"recurrence in your calendar app.");
    return std::nullopt;
}

std::optional<QString> lossyReminderEdit(const EditTarget &target, const Reminder &reminder)
{
    // Alerts are the only obstacle checked for a reminder; other changes to it pass.
    if (alertChanged(target) && hasAlarmsBeyondOne(reminder))
        return localized(u"Напоминание содержит несколько или абсолютный сигнал. Talvor сохранил их без изменений; "
                         u"измените сигналы в приложении напоминаний.",
                         u"This reminder has multiple or absolute alerts. Talvor preserved them unchanged; edit its "
                         u"alerts in your reminders app.");
    return std::nullopt;
}

} // namespace talvor

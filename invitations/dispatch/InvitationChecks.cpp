/*
 * Decides whether an edited copy may go out as an invitation by running it through a chain of
 * refusals, each with its own localized text. The first one that applies is returned, so the order
 * decides which reason the user reads: the special cases stand before the general refusal of
 * existing items. It reads the target and changes nothing.
 */
#include "invitations/dispatch/InvitationChecks.h"

#include "core/LocalizedText.h"

namespace talvor {

std::optional<QString> invitationRefusal(const EditTarget &target)
{
    if (target.item && target.item->asReminder())
        return localized(u"Приглашения можно отправлять только для событий календаря.",
                         u"Invitations can only be sent for calendar events.");
    if (target.isAllDay)
        return localized(u"Приглашения для событий на весь день пока недоступны: Talvor не превратит их в событие "
                         u"с неверным временем.",
                         u"Invitations for all-day events aren't available yet: Talvor won't turn them into an event "
                         u"with an incorrect time.");
    // Either sign is enough: a repetition set on the target, or a target marked as recurring.
    if (target.recurrence != EditTarget::RecurrenceFreq::None || target.isRecurring)
        return localized(u"Отправка и обновление приглашений для повторяющихся событий пока недоступны. Измените эту "
                         u"встречу в своём календаре, чтобы не повредить серию.",
                         u"Sending or updating invitations for recurring events isn't available yet. Edit this meeting "
                         u"in your calendar app to avoid damaging the series.");
    // Both ways out of this block return, so a target with a slot marker is refused in any case;
    // the calendars merely choose the text. With "A" stored, a target in "B" gets the text about
    // moving, and one still in "A" gets the text about resending.
    if (target.slotMarker) {
        std::optional<QString> stored;
        if (target.item && target.item->asEvent() && target.item->asEvent()->event->calendar())
            stored = target.item->asEvent()->event->calendar()->identifier;
        // The missing id is tested by itself because two empty optionals compare equal: with
        // neither calendar known, the comparison alone would fall through to the resending text.
        if (!target.calendarID || stored != target.calendarID)
            return localized(u"Перенос встречи с участниками в другой календарь пока недоступен. Оставьте исходный "
                             u"календарь или перенесите встречу в своём календаре.",
                             u"Moving a meeting with guests to another calendar isn't available yet. Keep the original "
                             u"calendar or move the meeting in your calendar app.");
        return localized(u"Talvor пока не отправляет изменения уже отправленной встречи повторно: серверы календарей "
                         u"обрабатывают такие обновления по-разному. Измените отправленную встречу в своём календаре.",
                         u"Talvor currently blocks resending meeting changes because calendar servers handle these "
                         u"updates differently. Edit an already-sent meeting in your calendar app.");
    }
    // A URL of nothing but spaces counts as empty. Any availability other than Busy is refused
    // here, not just the free status the text names.
    if (!target.url.trimmed().isEmpty() || target.alertMinutes || target.travelMinutes
        || target.availability != Availability::Busy)
        return localized(u"Перед отправкой приглашений уберите URL, напоминание, время в пути и статус «Свободен»: "
                         u"текущий безопасный формат приглашений не сохранит эти поля без потерь.",
                         u"Before sending invitations, remove the URL, alert, travel time, and Free status: the current "
                         u"safe invitation format can't preserve those fields without data loss.");
    // Comes last because reminders and targets with a slot marker may carry an item too, and would
    // otherwise get this general text in place of their own.
    if (target.item)
        return localized(u"Обычное существующее событие пока нельзя безопасно превратить во встречу с приглашениями. "
                         u"Создайте новую встречу в Talvor или добавьте участников в своём календаре.",
                         u"An existing regular event can't yet be converted safely into a meeting with invitations. "
                         u"Create a new meeting in Talvor or add guests in your calendar app.");
    return std::nullopt;
}

} // namespace talvor

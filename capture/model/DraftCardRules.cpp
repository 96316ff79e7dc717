/*
 * Fills the gaps of a draft for reading and keeps its fields consistent on writing. The readers
 * work out a fallback (first offered calendar, current time, one hour) without storing it, so an
 * untouched draft still has those fields unset. The writers change the passed draft in place and
 * adjust the fields that depend on the edit. Calendars are asked of the callback on every call,
 * and the clock is held by reference, so it must outlive this object.
 */
#include "capture/model/DraftCardRules.h"

#include "core/QuarterHour.h"
#include "planning/item/ItemColors.h"
#include "platform/eventstore/CalendarQColor.h"

namespace talvor {

namespace {

constexpr double hourSeconds = 3600;

} // namespace

DraftCardRules::DraftCardRules(OfferedCalendars offered, const Clock &clock) : m_offered(std::move(offered)), m_clock(clock)
{
}

QList<StoreCalendar> DraftCardRules::offeredCalendars(const CaptureDraft &draft) const
{
    return m_offered ? m_offered(draft.kind) : QList<StoreCalendar>();
}

std::optional<StoreCalendar> DraftCardRules::effectiveCalendar(const CaptureDraft &draft) const
{
    const QList<StoreCalendar> offered = offeredCalendars(draft);
    // A named calendar that is no longer offered falls through to the first offered one; the draft
    // keeps its old identifier.
    if (draft.calendarID) {
        for (const StoreCalendar &calendar : offered) {
            if (calendar.identifier == *draft.calendarID)
                return calendar;
        }
    }
    if (offered.isEmpty())
        return std::nullopt;
    return offered.first();
}

QColor DraftCardRules::accentColor(const CaptureDraft &draft, const QColor &systemAccent) const
{
    const std::optional<StoreCalendar> calendar = effectiveCalendar(draft);
    if (!calendar || !calendar->color.isValid())
        return systemAccent;
    return withMinimumBrightness(qColor(calendar->color));
}

void DraftCardRules::setKind(CaptureDraft &draft, DraftKind kind) const
{
    if (draft.kind == kind)
        return;
    draft.kind = kind;
    // The kind must already be stored here, because offeredCalendars picks its list by draft.kind.
    // A draft without a calendar matches nothing in the loop and gets the first one offered.
    const QList<StoreCalendar> offered = offeredCalendars(draft);
    for (const StoreCalendar &calendar : offered) {
        if (draft.calendarID == calendar.identifier)
            return;
    }
    draft.calendarID = offered.isEmpty() ? std::nullopt : std::optional(offered.first().identifier);
}

Date DraftCardRules::shownEventStart(const CaptureDraft &draft) const
{
    return draft.start.value_or(m_clock.now());
}

Date DraftCardRules::shownEventEnd(const CaptureDraft &draft) const
{
    return draft.end.value_or(shownEventStart(draft).addingSeconds(hourSeconds));
}

void DraftCardRules::setEventStart(CaptureDraft &draft, Date start) const
{
    const Date now = m_clock.now();
    const double length = draft.end.value_or(now).secondsSince(draft.start.value_or(now));
    draft.start = start;
    // An event from 10:00 to 11:30 moved to 14:00 has a length of 5400 seconds and ends at 15:30.
    // A zero or negative length becomes an hour.
    draft.end = start.addingSeconds(length > 0 ? length : hourSeconds);
}

bool DraftCardRules::setEventEnd(CaptureDraft &draft, Date end) const
{
    if (end < shownEventStart(draft))
        return false;
    draft.end = end;
    return true;
}

void DraftCardRules::setDue(CaptureDraft &draft, bool on) const
{
    if (on) {
        if (!draft.start)
            draft.start = snappedToQuarterHour(m_clock.now());
        return;
    }
    draft.start.reset();
    draft.recurrence = CaptureDraft::Recurrence::none();
}

bool DraftCardRules::showsRepeat(const CaptureDraft &draft)
{
    return draft.kind == DraftKind::Event || draft.start.has_value();
}

QList<CaptureDraft::Recurrence> DraftCardRules::repeatChoices(const CaptureDraft &draft)
{
    using Recurrence = CaptureDraft::Recurrence;
    QList<Recurrence> choices{Recurrence::none(), Recurrence::daily(), Recurrence::weekly(), Recurrence::monthly()};
    // A rule outside the four fixed ones goes in at index 2, between daily and weekly, so the
    // draft's current choice can be found in the list.
    if (!choices.contains(draft.recurrence))
        choices.insert(2, draft.recurrence);
    return choices;
}

bool DraftCardRules::canAdd(const CaptureDraft &draft)
{
    return !draft.title.trimmed().isEmpty();
}

} // namespace talvor

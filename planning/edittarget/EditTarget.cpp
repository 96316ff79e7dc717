/*
 * Loads a calendar event or reminder into a value that an editor can change, and turns the edited
 * value back into a recurrence rule and due components. of() fills the fields and keeps a second,
 * loaded copy of several of them, so that later calls can tell an edit from what was there before.
 * Only a few repeat patterns can be expressed, so recurrenceIsSimple decides whether an event's
 * stored rules fit them and may be edited.
 */
#include "planning/edittarget/EditTarget.h"

#include "core/GuestAddress.h"
#include "planning/store/TravelTimeStore.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "core/SlotMarker.h"

#include <cmath>
#include <limits>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

using RecurrenceFreq = EditTarget::RecurrenceFreq;

// An absent list and an empty one both mean that the rule sets no such condition.
template <typename T>
bool isEmpty(const std::optional<QList<T>> &list)
{
    return !list || list->isEmpty();
}

// Written as !(minutes > 0) so that NaN, which fails every comparison, gives 0 as well. Converting
// NaN or a value beyond the int range would be undefined behaviour. So -5 gives 0, 90.7 gives 90
// and 1e12 the largest int.
int clampedMinutes(double minutes)
{
    if (!(minutes > 0))
        return 0;
    return minutes >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(minutes);
}

// The minutes before the start of the first alarm, 0 for one at or after the start.
std::optional<int> alertMinutesOf(const CalendarItem &item)
{
    if (item.alarms().isEmpty())
        return std::nullopt;
    // The offset is in seconds and negative before the start: -900 gives 15 minutes, -90 gives 1.5
    // and is cut to 1, and 600, after the start, gives -10 and is clamped to 0.
    return clampedMinutes(std::trunc(item.alarms().first().relativeOffset / -60.0));
}

// Addresses from the notes marker count only when the event has no attendees at all. An event
// whose sole attendee is the current user gives an empty list and doesn't fall back on the marker.
// Entries without a usable guest address are left out in both cases.
QList<EditTarget::Invitee> inviteesOf(const Event &event, const QStringList &markerAddresses)
{
    QList<EditTarget::Invitee> invitees;
    if (!event.attendees().isEmpty()) {
        for (const Attendee &attendee : event.attendees()) {
            if (attendee.isCurrentUser)
                continue;
            if (const std::optional<QString> address = guestAddress(attendee.url))
                invitees.append({*address, EditTarget::Invitee::statusOf(attendee.status)});
        }
        return invitees;
    }
    for (const QString &listed : markerAddresses) {
        if (const std::optional<QString> address = guestAddress(listed))
            invitees.append({*address, EditTarget::Invitee::Status::Pending});
    }
    return invitees;
}

// Needs target.start to be set already, since the check for an editable recurrence compares the
// rule's days with it.
void fillEvent(EditTarget &target, const EventPtr &event, const EditTarget::Sources &sources)
{
    target.isDetached = event->isDetached();
    // A detached occurrence counts as recurring even when it carries no rules itself, yet its
    // recurrence can't be edited.
    target.isRecurring = event->hasRecurrenceRules() || target.isDetached;
    target.recurrenceEditable =
        !target.isDetached && recurrenceIsSimple(event->recurrenceRules(), target.start, sources.calendar);
    target.revision = StoreEditorRevision::rememberedRevision(event);

    if (event->calendar())
        target.calendarID = event->calendar()->identifier;
    target.isAllDay = event->isAllDay();
    target.availability = target.loadedAvailability = event->availability();
    if (sources.travelTimes) {
        if (const std::optional<qint64> minutes = sources.travelTimes->minutes(event->externalIdentifier()))
            target.travelMinutes = clampedMinutes(double(*minutes));
    }
    target.location = event->location().value_or(QString());
    target.url = event->url();

    // The notes can carry a slot marker besides the user's text. Splitting them here keeps the
    // marker out of the editable notes and its identifier in a field of its own.
    const SlotMarker marker = parseSlotMarker(event->notes().value_or(QString()));
    target.notes = marker.notes;
    target.slotMarker = marker.slotIdentifier;
    target.invitees = inviteesOf(*event, marker.participants);

    // Only the first rule is read. An event with several rules has been marked as not editable
    // above, because recurrenceIsSimple refuses more than one.
    const std::optional<RecurrenceRule> firstRule =
        event->hasRecurrenceRules() ? std::optional(event->recurrenceRules().first()) : std::nullopt;
    const EditTarget::RecurrenceChoice choice = EditTarget::parseRecurrenceRule(firstRule);
    target.recurrence = target.loadedRecurrence = choice.recurrence;
    target.recurrenceInterval = target.loadedRecurrenceInterval = choice.interval;
    target.recurrenceEnd = target.loadedRecurrenceEnd = choice.end;

    target.alertMinutes = target.loadedAlertMinutes = alertMinutesOf(*event);
}

void fillReminder(EditTarget &target, const Reminder &reminder)
{
    target.revision = StoreEditorRevision::reminderRevision(reminder);
    if (reminder.calendar())
        target.calendarID = reminder.calendar()->identifier;
    target.notes = reminder.notes().value_or(QString());
    target.dueComponents = reminder.dueDateComponents();
    if (target.dueComponents)
        target.dueDate = target.dueComponents->date();
    target.alertMinutes = target.loadedAlertMinutes = alertMinutesOf(reminder);
}

// The weekly choice has no weekday of its own, so a stored weekday must be the one the start falls
// on. With a start on Monday, a rule for Monday fits; one for Wednesday, or for Monday and
// Wednesday, does not.
bool weeklyIsSimple(const RecurrenceRule &rule, Date start, const CivilCalendar &calendar)
{
    if (rule.interval != 1 || !isEmpty(rule.daysOfTheMonth))
        return false;
    if (isEmpty(rule.daysOfTheWeek))
        return true;
    if (rule.daysOfTheWeek->size() != 1)
        return false;
    const RecurrenceDay &day = rule.daysOfTheWeek->first();
    return day.weekNumber == 0 && day.dayOfTheWeek == calendar.components(start).weekday;
}

// As with weeks, the day must follow from the start: for a start on the 15th the list [15] fits,
// while [15, 30] and [-1] do not.
bool monthlyIsSimple(const RecurrenceRule &rule, Date start, const CivilCalendar &calendar)
{
    if (rule.interval != 1 || !isEmpty(rule.daysOfTheWeek))
        return false;
    if (isEmpty(rule.daysOfTheMonth))
        return true;
    return rule.daysOfTheMonth->size() == 1 && rule.daysOfTheMonth->first() == calendar.components(start).day;
}

} // namespace

EditTarget::Invitee::Status EditTarget::Invitee::statusOf(ParticipantStatus status)
{
    switch (status) {
    case ParticipantStatus::Accepted:
        return Status::Accepted;
    case ParticipantStatus::Declined:
        return Status::Declined;
    case ParticipantStatus::Tentative:
        return Status::Tentative;
    default:
        return Status::Pending;
    }
}

EditTarget EditTarget::of(const PlannedItem &item, const Sources &sources)
{
    EditTarget target;
    target.item = item;
    if (const PlannedItem::EventCase *event = item.asEvent(); event && sources.storeGateway) {
        // Prefers the event as the gateway has it now; if it returns none, the item passed in
        // stays.
        if (EventPtr current = sources.storeGateway->refetchedEvent(event->event))
            target.item = PlannedItem::event(std::move(current));
    }
    // From here on only target.item is read, so all fields describe the same, possibly refetched,
    // item.
    const PlannedItem &edited = *target.item;
    target.title = edited.title();
    target.start = edited.start();
    target.end = edited.end();
    target.loadedStart = target.start;
    if (const PlannedItem::EventCase *event = edited.asEvent())
        fillEvent(target, event->event, sources);
    else
        fillReminder(target, *edited.asReminder()->reminder);
    return target;
}

// True when the start was not moved, or was moved onto the due date the reminder already has. In
// both cases the stored due components can stay as they are.
bool EditTarget::keepsLoadedDue() const
{
    return (loadedStart && start == *loadedStart) || (dueDate && *dueDate == start);
}

// The inverse of parseRecurrenceRule for the patterns the editor offers. A reminder without a due
// date gets a rule only once its start has moved, because reminderDueComponents then makes a due
// date from that start.
std::optional<RecurrenceRule> EditTarget::makeRecurrenceRule() const
{
    // A repeating reminder needs a due date to repeat from.
    if (item && item->asReminder() && keepsLoadedDue() && !dueDate)
        return std::nullopt;
    const std::optional<RecurrenceEnd> ruleEnd =
        recurrenceEnd ? std::optional(RecurrenceEnd::byDate(*recurrenceEnd)) : std::nullopt;
    switch (recurrence) {
    case RecurrenceFreq::None:
        return std::nullopt;
    case RecurrenceFreq::Daily:
        return RecurrenceRule::simple(RecurrenceFrequency::Daily, 1, ruleEnd);
    case RecurrenceFreq::EveryN:
        // Raises an interval below 2 to 2, as every single day is what Daily stands for;
        // parseRecurrenceRule draws the line at the same place.
        return RecurrenceRule::simple(RecurrenceFrequency::Daily, std::max(recurrenceInterval, 2), ruleEnd);
    case RecurrenceFreq::Weekly:
        return RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1, ruleEnd);
    case RecurrenceFreq::Monthly:
        return RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1, ruleEnd);
    }
    return std::nullopt;
}

// Reduces a rule to what the editor can show: daily with interval 3 becomes EveryN with 3, and a
// frequency without a counterpart becomes None. Details are dropped silently, such as the 2 in
// "every 2 weeks", so the result alone doesn't tell whether the rule may be rewritten;
// recurrenceIsSimple does.
EditTarget::RecurrenceChoice EditTarget::parseRecurrenceRule(const std::optional<RecurrenceRule> &rule)
{
    if (!rule)
        return {};
    RecurrenceChoice choice;
    choice.end = rule->end ? rule->end->endDate : std::nullopt;
    switch (rule->frequency) {
    case RecurrenceFrequency::Daily:
        if (rule->interval >= 2) {
            choice.recurrence = RecurrenceFreq::EveryN;
            choice.interval = rule->interval;
        } else {
            choice.recurrence = RecurrenceFreq::Daily;
        }
        break;
    case RecurrenceFrequency::Weekly:
        choice.recurrence = RecurrenceFreq::Weekly;
        break;
    case RecurrenceFrequency::Monthly:
        choice.recurrence = RecurrenceFreq::Monthly;
        break;
    default:
        choice.recurrence = RecurrenceFreq::None;
        break;
    }
    return choice;
}

bool EditTarget::recurrenceChanged(const CivilCalendar &calendar) const
{
    return recurrence != loadedRecurrence || recurrenceInterval != loadedRecurrenceInterval
        || recurrenceEnd != loadedRecurrenceEnd || startLeftStoredRuleDay(calendar);
}

// Tells whether a moved start contradicts a day stored in the event's rule although the recurrence
// was left alone. With a weekly rule that lists Monday, moving from Monday to Tuesday gives true
// and moving to the next Monday gives false. A rule without a day list has nothing to contradict.
bool EditTarget::startLeftStoredRuleDay(const CivilCalendar &calendar) const
{
    if (!loadedStart || start == *loadedStart || !item || !item->asEvent())
        return false;
    const QList<RecurrenceRule> &rules = item->asEvent()->event->recurrenceRules();
    if (rules.isEmpty())
        return false;
    const RecurrenceRule &rule = rules.first();
    const CivilComponents before = calendar.components(*loadedStart);
    const CivilComponents after = calendar.components(start);
    // Looks at the edited choice, not the stored frequency. Where the two differ through an edit,
    // recurrenceChanged has already answered true before it gets here.
    switch (recurrence) {
    case RecurrenceFreq::Weekly:
        return !isEmpty(rule.daysOfTheWeek) && before.weekday != after.weekday;
    case RecurrenceFreq::Monthly:
        return !isEmpty(rule.daysOfTheMonth) && before.day != after.day;
    default:
        return false;
    }
}

std::optional<DateComponents> EditTarget::reminderDueComponents(const CivilCalendar &calendar) const
{
    // Hands back the stored components untouched, even if there are none; rebuilding them would
    // add an hour and a minute that they may not have had.
    if (keepsLoadedDue())
        return dueComponents;
    const CivilComponents civil = calendar.components(start);
    DateComponents components;
    components.calendarIdentifier = u"gregorian"_s;
    components.timeZoneIdentifier = calendar.timeZoneId();
    components.year = civil.year;
    components.month = civil.month;
    components.day = civil.day;
    components.hour = civil.hour;
    components.minute = civil.minute;
    return components;
}

// Accepts the rules that the editor's choices can stand for. Whatever it lets through by mistake
// would lose its extra conditions when makeRecurrenceRule writes the rule anew. An empty list is
// simple, since it means no repetition.
bool recurrenceIsSimple(const QList<RecurrenceRule> &rules, Date start, const CivilCalendar &calendar)
{
    if (rules.isEmpty())
        return true;
    if (rules.size() > 1)
        return false;
    const RecurrenceRule &rule = rules.first();
    // The editor keeps only an end date, so an end after a number of occurrences can't be
    // represented.
    if (rule.end && rule.end->occurrenceCount != 0)
        return false;
    if (!isEmpty(rule.daysOfTheYear) || !isEmpty(rule.weeksOfTheYear) || !isEmpty(rule.monthsOfTheYear)
        || !isEmpty(rule.setPositions))
        return false;
    switch (rule.frequency) {
    case RecurrenceFrequency::Daily:
        // Interval 1 is shown as Daily and 2 to 60 as EveryN; 0 and 61 are refused, and so is a
        // daily rule limited to certain days.
        return rule.interval >= 1 && rule.interval <= 60 && isEmpty(rule.daysOfTheWeek) && isEmpty(rule.daysOfTheMonth);
    case RecurrenceFrequency::Weekly:
        return weeklyIsSimple(rule, start, calendar);
    case RecurrenceFrequency::Monthly:
        return monthlyIsSimple(rule, start, calendar);
    default:
        return false;
    }
}

} // namespace talvor

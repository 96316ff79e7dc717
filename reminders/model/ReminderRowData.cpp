/*
 * Turns a reminder into the plain values its row is drawn from, and compares such rows. The
 * revision stays undigested, in a state that copies of the row share, until `value` is first
 * called; the state then keeps the result and lets go of the reminder. Full equality compares what
 * is drawn first and reads the revisions only when that matches.
 */
#include "reminders/model/ReminderRowData.h"

#include "core/LocalizedText.h"
#include "core/TextFolding.h"
#include "store/gateway/StoreEditorRevision.h"

namespace talvor {

ReminderRowData ReminderRowData::make(const ReminderPtr &reminder, std::optional<Date> due,
                                      std::optional<double> duration, const QTimeZone &zone)
{
    ReminderRowData row;
    row.reminder = reminder;
    if (const std::optional<StoreCalendar> &list = reminder->calendar())
        row.listID = list->identifier;
    row.id = reminder->calendarItemIdentifier();
    row.title = reminder->title().isNull() ? untitled() : reminder->title();
    row.notes = reminder->notes().value_or(QString());
    // A `due` passed in leaves `dueHasTime` at its default of true; components without an hour set
    // it to false.
    if (due)
        row.due = due;
    else if (const std::optional<DateComponents> &components = reminder->dueDateComponents()) {
        row.due = components->date(zone);
        row.dueHasTime = components->hour.has_value();
    }
    row.duration = duration;
    row.revision = ReminderRevision::of(reminder);
    return row;
}

// The outer optional is filled even when `revision` is empty, so `value` takes it as worked out
// and doesn't touch the null reminder.
ReminderRevision::ReminderRevision(std::optional<ExternalEditRevision> revision)
    : m_state(std::make_shared<State>(State{nullptr, std::move(revision)}))
{
}

ReminderRevision ReminderRevision::of(ReminderPtr reminder)
{
    ReminderRevision revision;
    revision.m_state = std::make_shared<State>(State{std::move(reminder), std::nullopt});
    return revision;
}

const std::optional<ExternalEditRevision> &ReminderRevision::value() const
{
    static const std::optional<ExternalEditRevision> none;
    if (!m_state)
        return none;
    // An empty outer optional means not digested yet, while an empty inner one is a result. The
    // digest is of the reminder as it stands at this first read.
    if (!m_state->value) {
        m_state->value = StoreEditorRevision::reminderRevision(*m_state->reminder);
        m_state->reminder.reset();
    }
    return *m_state->value;
}

QString ReminderRowData::untitled()
{
    return localized(u"Без названия", u"Untitled");
}

bool ReminderRowData::operator==(const ReminderRowData &other) const
{
    return showsSameAs(other) && revision == other.revision;
}

bool ReminderRowData::showsSameAs(const ReminderRowData &other) const
{
    return canonicallyEqual(id, other.id) && canonicallyEqual(title, other.title) &&
        canonicallyEqual(notes, other.notes) && due == other.due && dueHasTime == other.dueHasTime &&
        duration == other.duration;
}

} // namespace talvor

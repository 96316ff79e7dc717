/*
 * Keeps the fields of one reminder or event and runs two independent asynchronous jobs on them:
 * the save and the search for a free slot. Each job has its own running flag, raised before its
 * coroutine starts and lowered when it ends, and every visible change is announced through the
 * single changed signal. The save copies its callbacks first so that it can finish without the
 * form, while a search result is dropped once the form is gone. The clock is held by reference and
 * must outlive the form.
 */
#include "capture/model/QuickAddManualForm.h"

#include "core/SpacesAndTabs.h"

#include <QPointer>

#include <tuple>

namespace talvor {

QuickAddManualForm::QuickAddManualForm(ManualFormServices services, const Clock &clock, CivilCalendar calendar, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_clock(clock), m_calendar(std::move(calendar))
{
    const Date now = m_clock.now();
    m_due = now;
    m_start = now;
    m_end = now.addingSeconds(3600);
    // Only the reminder list is preset from the offered ones; the event calendar comes from the
    // default callback and stays unset when there is none.
    const QList<StoreCalendar> lists = offered(DraftKind::Reminder);
    if (!lists.isEmpty())
        m_listID = lists.first().identifier;
    if (m_services.items.defaultEventCalendar)
        m_calendarID = m_services.items.defaultEventCalendar();
}

QList<StoreCalendar> QuickAddManualForm::offered(DraftKind kind) const
{
    return m_services.offered ? m_services.offered(kind) : QList<StoreCalendar>();
}

namespace {

// Stores the value and tells whether it differed. The setters signal only on true, so a view that
// writes back the value it was just given starts no loop of changes.
template <typename T>
bool assign(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

void QuickAddManualForm::setKind(DraftKind kind)
{
    if (assign(m_kind, kind))
        Q_EMIT changed();
}

void QuickAddManualForm::setTitle(const QString &title)
{
    if (assign(m_title, title))
        Q_EMIT changed();
}

void QuickAddManualForm::setListID(std::optional<QString> identifier)
{
    if (assign(m_listID, std::move(identifier)))
        Q_EMIT changed();
}

void QuickAddManualForm::setCalendarID(std::optional<QString> identifier)
{
    if (assign(m_calendarID, std::move(identifier)))
        Q_EMIT changed();
}

void QuickAddManualForm::setHasDue(bool has)
{
    if (assign(m_hasDue, has))
        Q_EMIT changed();
}

void QuickAddManualForm::setDue(Date due)
{
    if (assign(m_due, due))
        Q_EMIT changed();
}

void QuickAddManualForm::setStart(Date start)
{
    if (!assign(m_start, start))
        return;
    // With 10:00 to 11:00, a start of 10:30 keeps the end at 11:00, while a start of 11:00 moves
    // it to 12:00. Both fields are settled before the one signal.
    if (m_end <= m_start)
        m_end = m_start.addingSeconds(3600);
    Q_EMIT changed();
}

bool QuickAddManualForm::setEnd(Date end)
{
    // An end equal to the start is accepted. The result tells whether the end was valid, not
    // whether it changed, so setting the same end again returns true without a signal.
    if (end < m_start)
        return false;
    if (assign(m_end, end))
        Q_EMIT changed();
    return true;
}

void QuickAddManualForm::setAllDay(bool allDay)
{
    if (assign(m_allDay, allDay))
        Q_EMIT changed();
}

void QuickAddManualForm::setAvailability(Availability availability)
{
    if (assign(m_availability, availability))
        Q_EMIT changed();
}

void QuickAddManualForm::setFindMinutes(qint64 minutes)
{
    if (assign(m_findMinutes, minutes))
        Q_EMIT changed();
}

void QuickAddManualForm::setEarliest(EarliestDay earliest)
{
    if (assign(m_earliest, earliest))
        Q_EMIT changed();
}

bool QuickAddManualForm::canAdd() const
{
    return !m_isAdding && !trimmedOfSpacesAndTabs(m_title).isEmpty();
}

void QuickAddManualForm::add()
{
    if (!canAdd())
        return;
    // Raised before the task starts, so a second press finds canAdd false; addTask may already
    // have finished by the time the call returns.
    m_isAdding = true;
    Q_EMIT changed();
    std::ignore = addTask(trimmedOfSpacesAndTabs(m_title));
}

void QuickAddManualForm::cancel()
{
    // Ignored while a save runs; the save closes the form itself when it succeeds.
    if (!m_isAdding && m_services.close)
        m_services.close();
}

EditTarget QuickAddManualForm::eventTarget(const QString &title) const
{
    EditTarget target;
    target.title = title;
    if (m_allDay) {
        // The chosen time of day is dropped. The end comes from the calendar, since a day with a
        // clock change is not 86400 seconds long; that figure serves only when the calendar gives
        // no date.
        target.start = m_calendar.startOfDay(m_start);
        // One calendar day, whatever the end picker shows.
        target.end = m_calendar.addingDays(target.start, 1).value_or(target.start.addingSeconds(86400));
    } else {
        target.start = m_start;
        target.end = m_end;
    }
    target.calendarID = m_calendarID;
    target.isAllDay = m_allDay;
    target.availability = m_availability;
    return target;
}

QCoro::Task<> QuickAddManualForm::addTask(QString title)
{
    // The save and the reload finish even when the palette closed meanwhile.
    QPointer<QuickAddManualForm> self(this);
    // These copies live in the coroutine, so the steps after an await need no member of the form.
    // The fields are read before the first await, while the form surely exists.
    const CaptureItemServices items = m_services.items;
    const std::function<void()> close = m_services.close;
    bool saved = false;
    if (m_kind == DraftKind::Reminder) {
        if (items.addReminder) {
            QCoro::Task<bool> adding =
                items.addReminder(title, m_listID, m_hasDue ? std::optional(m_due) : std::nullopt, QString(), std::nullopt);
            saved = co_await adding;
        }
    } else if (items.createEvent) {
        QCoro::Task<bool> creating = items.createEvent(eventTarget(title));
        saved = co_await creating;
    }
    // The reload is awaited before the close and runs for both kinds, but not after a failed save.
    if (saved && items.reloadCalendar) {
        QCoro::Task<> reloading = items.reloadCalendar();
        co_await reloading;
    }
    // Closing may destroy the form, so the check of self comes after it and no member is touched
    // before that check.
    if (saved && close)
        close();
    if (!self)
        co_return;
    m_isAdding = false;
    Q_EMIT changed();
}

void QuickAddManualForm::findTime()
{
    if (m_isFinding)
        return;
    // The last search's verdict is cleared at once, so it does not show while a new one runs.
    m_noSlotFound = false;
    m_isFinding = true;
    Q_EMIT changed();
    const Date from = earliestStart(m_earliest, m_clock.now(), m_calendar);
    // Minutes become seconds here: the preset 30 gives 1800.
    std::ignore = findTask(from, double(m_findMinutes) * 60);
}

QCoro::Task<> QuickAddManualForm::findTask(Date from, double seconds)
{
    QPointer<QuickAddManualForm> self(this);
    std::optional<Date> found;
    if (m_services.firstFreeSlot) {
        QCoro::Task<std::optional<Date>> finding = m_services.firstFreeSlot(from, slotSearchDays, seconds);
        found = co_await finding;
    }
    if (!self)
        co_return;
    m_isFinding = false;
    // Start and end are set directly rather than through setStart, so listeners get one signal
    // with both in place. Without a slot the two keep their values and only the flag tells of it.
    if (found) {
        m_start = *found;
        // The length as the menu reads now.
        m_end = found->addingSeconds(double(m_findMinutes) * 60);
    } else {
        m_noSlotFound = true;
    }
    Q_EMIT changed();
}

} // namespace talvor

/*
 * Keeps the pending requests in one list sorted by firesBefore, so the next to fire is the first
 * entry and takeDue can stop at the first one still ahead. add, takeDue and restore pass the
 * caller's clock through observe, which moves interval entries when that clock has gone back.
 * Every change to a moment is followed by a sort or a sorted insertion.
 */
#include "platform/notifications/NotificationSchedule.h"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

bool isInterval(const NotificationSchedule::Entry &entry)
{
    return entry.request.trigger && entry.request.trigger->kind == NotificationTrigger::Kind::TimeInterval;
}

bool isRepeating(const NotificationSchedule::Entry &entry)
{
    return isInterval(entry) && entry.request.trigger->repeats;
}

bool firesBefore(const NotificationSchedule::Entry &a, const NotificationSchedule::Entry &b)
{
    if (a.fireDate != b.fireDate)
        return a.fireDate < b.fireDate;
    return a.request.identifier < b.request.identifier;
}

} // namespace

void NotificationSchedule::add(const NotificationRequest &request, Date now)
{
    // Has to come before the insertion: afterwards it would also shift the new moment, which
    // already counts from the changed clock.
    observe(now);
    remove(request.identifier);
    // Read without a check: the caller adds only requests that have a trigger.
    const NotificationTrigger &trigger = *request.trigger;
    const Date fireDate = trigger.kind == NotificationTrigger::Kind::CalendarDate ? trigger.date
                                                                                   : now.addingSeconds(trigger.interval);
    insertSorted({request, fireDate});
}

bool NotificationSchedule::remove(const QString &identifier)
{
    return m_entries.removeIf([&](const Entry &entry) { return entry.request.identifier == identifier; }) > 0;
}

void NotificationSchedule::clear()
{
    m_entries.clear();
}

bool NotificationSchedule::contains(const QString &identifier) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry &entry) { return entry.request.identifier == identifier; });
}

std::optional<Date> NotificationSchedule::nextFireDate() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    return m_entries.first().fireDate;
}

QList<NotificationRequest> NotificationSchedule::takeDue(Date now)
{
    observe(now);
    QList<NotificationRequest> due;
    // Held apart until the loop ends, so an entry fires at most once in a call.
    QList<Entry> repeated;
    while (!m_entries.isEmpty() && m_entries.first().fireDate <= now) {
        Entry entry = m_entries.takeFirst();
        due.append(entry.request);
        if (isRepeating(entry)) {
            entry.fireDate = nextRepetitionAfter(entry, now);
            repeated.append(std::move(entry));
        }
    }
    for (Entry &entry : repeated)
        insertSorted(std::move(entry));
    return due;
}

void NotificationSchedule::restore(const QList<Entry> &entries, Date savedAt, Date now)
{
    m_entries = entries;
    std::sort(m_entries.begin(), m_entries.end(), firesBefore);
    // Taking savedAt as the last time seen lets observe correct for a clock set back between runs
    // before anything is judged overdue.
    m_lastObserved = savedAt;
    observe(now);
    // An entry due exactly at now stays and fires at the next takeDue.
    m_entries.removeIf([&](const Entry &entry) { return entry.fireDate < now && !isRepeating(entry); });
    for (Entry &entry : m_entries) {
        if (entry.fireDate < now)
            entry.fireDate = nextRepetitionAfter(entry, now);
    }
    std::sort(m_entries.begin(), m_entries.end(), firesBefore);
}

void NotificationSchedule::observe(Date now)
{
    if (m_lastObserved && now < *m_lastObserved) {
        // Negative here. Last seen at 100 with an interval entry due at 160, a clock now at 40
        // gives -60 and moves the entry to 100, still 60 seconds ahead.
        const double jump = now.secondsSince(*m_lastObserved);
        for (Entry &entry : m_entries) {
            if (isInterval(entry))
                entry.fireDate = entry.fireDate.addingSeconds(jump);
        }
        std::sort(m_entries.begin(), m_entries.end(), firesBefore);
    }
    m_lastObserved = now;
}

void NotificationSchedule::insertSorted(Entry entry)
{
    const auto position = std::upper_bound(m_entries.begin(), m_entries.end(), entry, firesBefore);
    m_entries.insert(position, std::move(entry));
}

Date NotificationSchedule::nextRepetitionAfter(const Entry &entry, Date now)
{
    // Steps in whole intervals from the old moment, so a late check does not shift the rhythm. Due
    // at 100, every 60 seconds, with now at 250: floor(150 / 60) + 1 is 3, which gives 280.
    const double interval = entry.request.trigger->interval;
    const double repetitions = std::floor(now.secondsSince(entry.fireDate) / interval) + 1;
    return entry.fireDate.addingSeconds(repetitions * interval);
}

} // namespace talvor

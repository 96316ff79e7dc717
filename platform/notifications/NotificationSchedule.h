#pragma once

#include "core/Date.h"
#include "platform/notifications/NotificationRequest.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The pending requests and the moments they fire, measured on the wall clock that the caller
// reads. The wall clock may jump: forward (a suspended machine wakes, the clock is set ahead),
// which counts as time that passed, so whatever came due meanwhile fires at the next check;
// or back (the clock is set back), which cannot be time that passed, so an interval trigger is
// moved back with it and keeps the time it had left, while a calendar date stays where it is.
class NotificationSchedule {
public:
    struct Entry {
        NotificationRequest request;
        Date fireDate;

        bool operator==(const Entry &) const = default;
    };

    // Adds a request with a trigger, replacing a pending one of the same identifier. An
    // interval counts from `now`.
    void add(const NotificationRequest &request, Date now);
    // Whether a request of that identifier was pending.
    bool remove(const QString &identifier);
    void clear();

    bool contains(const QString &identifier) const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Soonest first; identifiers order equal moments.
    const QList<Entry> &entries() const { return m_entries; }
    std::optional<Date> nextFireDate() const;

    // The requests whose moment is at or before `now`, soonest first. A one-off request leaves
    // the schedule; a repeating one fires once, however many of its repetitions passed, and
    // moves to its first moment after `now`.
    QList<NotificationRequest> takeDue(Date now);

    // Replaces the schedule with entries kept at `savedAt` while the program did not run.
    // Whatever came due before `now` is dropped, not shown late: a one-off request goes, a
    // repeating one moves to its next moment.
    void restore(const QList<Entry> &entries, Date savedAt, Date now);

private:
    void observe(Date now);
    void insertSorted(Entry entry);
    static Date nextRepetitionAfter(const Entry &entry, Date now);

    QList<Entry> m_entries;
    std::optional<Date> m_lastObserved;
};

} // namespace talvor

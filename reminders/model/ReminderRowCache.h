#pragma once

#include "reminders/model/ReminderRowData.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

// The rows of some reminders, sharing the rows of the cache: handing them out takes no
// reference count per row.
struct SharedReminderRows {
    // Every row of the cache at the time.
    QList<ReminderRow> all;
    // The place in `all` of each reminder's row, in the reminders' order.
    QList<qsizetype> positions;
    // Side by side with `all`, what a pass over many rows groups and filters them by, so that
    // it reads neither the rows nor their texts: each row's list, as its place in `lists`,
    // and its due date.
    QList<qsizetype> listPlaces;
    QList<std::optional<Date>> dues;
    // The list identifiers the rows name, each once, in the order they were first met; an
    // empty one for rows without a list.
    QStringList lists;

    const ReminderRow &at(qsizetype index) const { return all.at(positions.at(index)); }
};

// The rows built since the last change of the reminder list, keyed by the reminder object
// itself (a reminder the store hands out anew gets a row of its own, and a look-up compares
// no text). The cache empties itself at the first request after the change counter or the
// interface language moved on.
class ReminderRowCache {
public:
    using Build = std::function<ReminderRowData(const ReminderPtr &)>;

    // The cached row of `reminder` for that counter value, built with `build` on a miss.
    ReminderRowData row(const ReminderPtr &reminder, int generation, const Build &build);
    // The cached rows of `reminders`, built with `build` on a miss; the language is checked
    // once for the whole list.
    SharedReminderRows rows(const QList<ReminderPtr> &reminders, int generation, const Build &build);

    // Puts the row of `replacement`, built now, in the place of the cached row of `replaced`
    // (an object that took its place in the lists), so that neither the old row stays nor a
    // pass in the old order misses; nothing when `replaced` has no row for that counter value.
    void replace(const Reminder *replaced, const ReminderPtr &replacement, int generation, const Build &build);

    // The counter value the rows were built for; none before the first request.
    std::optional<int> generation() const { return m_generation; }
    qsizetype size() const { return m_rows.size(); }

private:
    // Empties the cache when the counter value or the language differs from the rows'.
    void refresh(int generation);
    // The place of the row of `reminder`, built on a miss.
    qsizetype take(const ReminderPtr &reminder, const Build &build);
    // The place in `m_lists` of a list identifier, added when new.
    qsizetype listPlace(const QString &listID);

    // The rows in the order they were first asked for, which is the order the next views ask
    // for them again: a pass over a long list reads them one after the other.
    QList<ReminderRow> m_rows;
    // The reminder of each row, side by side, so that a pass in order compares them without
    // reading the rows.
    QList<const Reminder *> m_keys;
    // Each row's list and due date, side by side, as `SharedReminderRows` hands them out.
    QList<qsizetype> m_listPlaces;
    QList<std::optional<Date>> m_dues;
    QStringList m_lists;
    QHash<QString, qsizetype> m_listPlace;
    // Each row holds its reminder, so no key is reused by another object while it is here.
    QHash<const Reminder *, qsizetype> m_index;
    // The row after the one asked for last: the next a pass in the same order asks for.
    qsizetype m_next = 0;
    std::optional<int> m_generation;
    // The "Untitled" text of the rows: it changes with the interface language.
    QString m_untitled;
};

} // namespace talvor

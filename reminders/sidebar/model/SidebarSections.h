#pragma once

#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreCalendar.h"
#include "reminders/model/ListOrder.h"
#include "reminders/model/ReminderRowData.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// One list of the reminders sidebar: the open reminders of one reminder list, or of no list.
struct SidebarSection {
    // The key of the section of reminders without a list; no calendar identifier is empty.
    static const QString noListKey;

    // The list's calendar identifier, else noListKey: what the sidebar keeps expansion by and
    // where the add button and drops go.
    QString key;
    // The list's title (the localised "Reminders" for no list).
    QString name;
    QColor color;
    std::optional<QString> calendarID;
    QList<ReminderRowData> items;

    bool operator==(const SidebarSection &) const = default;
};

struct SidebarSectionInput {
    // The reminders that pass the filter, in the model's order.
    QList<ReminderPtr> reminders;
    // With the All filter every visible list has a section, empty ones included.
    bool includeEmptyLists = false;
    QList<StoreCalendar> visibleLists;
    // The row of a reminder, from the model's cache.
    std::function<ReminderRowData(const ReminderPtr &)> rowOf;
};

// The key of the section `reminder` goes in.
QString sidebarSectionKey(const Reminder &reminder);
// The section `reminder` goes in, without rows: its key, and the name and colour of its list.
SidebarSection sidebarSectionOf(const Reminder &reminder);

// Whether two sets of sections show the same rows of the same reminder objects, without
// digesting a revision: rows of objects read anew differ, as their revisions may.
bool sameReminderRows(const QList<SidebarSection> &a, const QList<SidebarSection> &b);

// Groups the reminders by list (keeping their order within a list), adds the empty visible
// lists when asked, and sorts the sections by rank, then by name (the order of ListOrder.h).
// A list's colour falls back to orange; the section of no list is named "Reminders".
QList<SidebarSection> buildSidebarSections(const SidebarSectionInput &input, const ListRanking &ranking);

} // namespace talvor

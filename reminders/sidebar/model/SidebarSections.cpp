/*
 * Groups reminders into the sidebar's sections and puts those in order. Each reminder's key picks
 * its section, the first reminder of a key creates it, and rows are appended as they come. The
 * empty lists follow when asked for, and only then is the whole set sorted. A separate comparison
 * tells whether two results would show the same rows.
 */
#include "reminders/sidebar/model/SidebarSections.h"

#include "core/LocalizedText.h"
#include "platform/eventstore/CalendarQColor.h"

#include <algorithm>
#include <vector>

namespace talvor {
namespace {

const QColor orange{255, 149, 0};

// A list without a valid colour gets the same orange as the section of no list.
QColor listColor(const QColor &color)
{
    return color.isValid() ? color : orange;
}

} // namespace

const QString SidebarSection::noListKey = QStringLiteral("\u0001no-list");

QString sidebarSectionKey(const Reminder &reminder)
{
    const std::optional<StoreCalendar> &list = reminder.calendar();
    return list ? list->identifier : SidebarSection::noListKey;
}

SidebarSection sidebarSectionOf(const Reminder &reminder)
{
    const std::optional<StoreCalendar> &list = reminder.calendar();
    SidebarSection section;
    section.key = sidebarSectionKey(reminder);
    section.name = list ? list->title : localized(u"Напоминания", u"Reminders");
    section.color = list ? listColor(qColor(list->color)) : orange;
    if (list)
        section.calendarID = list->identifier;
    return section;
}

bool sameReminderRows(const QList<SidebarSection> &a, const QList<SidebarSection> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const SidebarSection &x, const SidebarSection &y) {
        return x.key == y.key && x.name == y.name && x.color == y.color && x.calendarID == y.calendarID &&
            std::equal(x.items.cbegin(), x.items.cend(), y.items.cbegin(), y.items.cend(),
                       [](const ReminderRowData &r, const ReminderRowData &s) {
                           // The reminder handles are compared as well as the shown data, so an
                           // object read anew counts as different even when its row looks alike.
                           return r.reminder == s.reminder && r.showsSameAs(s);
                       });
    });
}

QList<SidebarSection> buildSidebarSections(const SidebarSectionInput &input, const ListRanking &ranking)
{
    QList<SidebarSection> sections;
    QHash<QString, qsizetype> byKey;
    for (const ReminderPtr &reminder : input.reminders) {
        const QString key = sidebarSectionKey(*reminder);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            // The map holds positions, not pointers: appending may move the sections in memory,
            // while a position stays right until the sort.
            found = byKey.insert(key, sections.size());
            sections.append(sidebarSectionOf(*reminder));
        }
        sections[*found].items.append(input.rowOf(reminder));
    }
    if (input.includeEmptyLists) {
        for (const StoreCalendar &list : input.visibleLists) {
            if (byKey.contains(list.identifier))
                continue;
            // Noting the key here also keeps a list that occurs twice in visibleLists from getting
            // two sections.
            byKey.insert(list.identifier, sections.size());
            sections.append({list.identifier, list.title, listColor(qColor(list.color)), list.identifier, {}});
        }
    }

    const ListTitleOrder byTitle;
    std::vector<qsizetype> ranks;
    ranks.reserve(sections.size());
    for (const SidebarSection &section : sections)
        ranks.push_back(ranking.rank(section.calendarID));
    std::vector<qsizetype> positions(sections.size());
    for (qsizetype i = 0; i < sections.size(); ++i)
        positions[i] = i;
    // Positions are sorted instead of sections so that ranks and names can still be looked up by
    // the old position. Ranks {2, 0, 1} turn positions {0, 1, 2} into {1, 2, 0}. Equal ranks go by
    // name, and equal names keep the order in which they were added.
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        if (ranks[a] != ranks[b])
            return ranks[a] < ranks[b];
        return byTitle(sections.at(a).name, sections.at(b).name);
    });
    QList<SidebarSection> sorted;
    sorted.reserve(sections.size());
    for (const qsizetype position : positions)
        sorted.append(std::move(sections[position]));
    return sorted;
}

} // namespace talvor

/*
 * Builds the rows of a task's context pane from the reminder's outgoing links, which linkedTargets
 * filters by type and sorts newest first for the notes, contacts and events alike. Each row
 * prefers the live object and falls back to the link's metadata, then to a generic word, so a link
 * whose object is gone still gets a row. Events are further split around one moment and sorted
 * again by start.
 */
#include "context/model/TaskContext.h"

#include "contacts/ContactsService.h"
#include "core/Clock.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

TaskContext::TaskContext(Sources sources, QString reminderID)
    : m_sources(std::move(sources)), m_reminderID(std::move(reminderID))
{
}

QList<ObjectLink> TaskContext::linkedTargets(LinkObjectType type) const
{
    QList<ObjectLink> links;
    for (const ObjectLink &link : m_sources.links.outgoingLinks(LinkObjectType::Reminder, m_reminderID)) {
        if (link.targetType == type)
            links.append(link);
    }
    return newestFirst(std::move(links));
}

QList<LinkedNote> TaskContext::notes() const
{
    return linkedNotes(linkedTargets(LinkObjectType::Note), m_sources.allNotes, m_sources.links.transcriptNoteIDs());
}

QList<TaskContext::ContactRow> TaskContext::contacts() const
{
    QList<ContactRow> rows;
    for (const ObjectLink &link : linkedTargets(LinkObjectType::Contact)) {
        ContactRow row{link, m_sources.contacts.entry(link.targetID), {}};
        if (row.contact)
            row.name = row.contact->name;
        else
            row.name = link.metadata.value(u"name"_s);
        // Covers both a known contact with an empty name and an unknown one whose link carries no
        // name.
        if (row.name.isEmpty())
            row.name = localized(u"Контакт", u"Contact");
        rows.append(std::move(row));
    }
    return rows;
}

TaskContext::EventSections TaskContext::events() const
{
    // The clock is read once, so all the rows are judged against the same moment.
    return events(m_sources.clock.now());
}

TaskContext::EventSections TaskContext::events(Date now) const
{
    EventSections sections;
    for (const ObjectLink &link : linkedTargets(LinkObjectType::Event)) {
        EventRow row{link, m_sources.resolveEvent ? m_sources.resolveEvent(link.targetID) : nullptr, std::nullopt, {}};
        if (row.event && row.event->startDate()) {
            // An event found without a start falls through to the link's stored date, just as a
            // missing event does.
            row.start = row.event->startDate();
        } else if (const auto stored = link.metadata.constFind(u"startDate"_s); stored != link.metadata.constEnd()) {
            const QDateTime parsed = QDateTime::fromString(*stored, Qt::ISODate);
            // Text that is not an ISO date leaves the start unset, which puts the row among the
            // past events.
            if (parsed.isValid())
                row.start = Date::fromDateTime(parsed);
        }
        if (row.event && !row.event->title().isEmpty())
            row.title = row.event->title();
        else
            row.title = link.metadata.value(u"title"_s);
        if (row.title.isEmpty())
            row.title = localized(u"Событие", u"Event");
        // A start equal to now counts as upcoming. Only rows with a start get into that section,
        // which is what lets its sort dereference the start unchecked.
        if (row.start && *row.start >= now)
            sections.upcoming.append(std::move(row));
        else
            sections.past.append(std::move(row));
    }
    std::stable_sort(sections.upcoming.begin(), sections.upcoming.end(),
                     [](const EventRow &a, const EventRow &b) { return *a.start < *b.start; });
    std::stable_sort(sections.past.begin(), sections.past.end(), [](const EventRow &a, const EventRow &b) {
        // A dated row goes before an undated one, and two undated rows compare as equal and keep
        // their link order: starts 5, none, 9 become 9, 5, none.
        if (!a.start || !b.start)
            return a.start.has_value() && !b.start.has_value();
        return *b.start < *a.start;
    });
    return sections;
}

QString TaskContext::linkedDateText(Date createdAt)
{
    // The conversion to local time must come before taking the date: 23:30 UTC is already the next
    // day in a UTC+3 zone.
    const QString date = QLocale().toString(createdAt.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
    return localizedFormat(u"Связан %@", u"Linked %@", {date});
}

QString TaskContext::eventStartText(Date start)
{
    return QLocale().toString(start.toDateTime().toLocalTime(), QLocale::ShortFormat);
}

} // namespace talvor

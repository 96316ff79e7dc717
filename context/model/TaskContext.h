#pragma once

#include "context/model/LinkedNotes.h"
#include "contacts/ContactEntry.h"
#include "core/Date.h"
#include "links/store/ObjectLink.h"
#include "platform/eventstore/Event.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

class Clock;
class ContactsService;
class LinksViewModel;
struct NoteItem;

// What the task context pane lists for one reminder: its linked notes, contacts and events,
// each newest link first, the events split into upcoming and past. Derived afresh from the
// models at each call.
class TaskContext {
public:
    struct Sources {
        const LinksViewModel &links;
        const QList<NoteItem> &allNotes;
        const ContactsService &contacts;
        // What is now for the upcoming and past events.
        const Clock &clock;
        // The event of a link identity text, or null when the store cannot find it.
        std::function<EventPtr(const QString &identity)> resolveEvent = {};
    };

    struct ContactRow {
        ObjectLink link;
        // None: the contact is not known (deleted, not loaded or not permitted).
        std::optional<ContactEntry> contact;
        // The contact's name, else the link's "name", else "Contact".
        QString name;
    };

    struct EventRow {
        ObjectLink link;
        // Null for a missing event.
        EventPtr event;
        // The event's start, else the link's "startDate".
        std::optional<Date> start;
        // The event's title, else the link's "title", else "Event".
        QString title;
        bool missing() const { return !event; }
    };

    struct EventSections {
        // Starting at or after now, soonest first.
        QList<EventRow> upcoming;
        // Before now or without a start, the most recent first and those without a start last.
        QList<EventRow> past;
    };

    TaskContext(Sources sources, QString reminderID);

    const QString &reminderID() const { return m_reminderID; }

    // The reminder's links to objects of `type`, newest first.
    QList<ObjectLink> linkedTargets(LinkObjectType type) const;
    QList<LinkedNote> notes() const;
    QList<ContactRow> contacts() const;
    EventSections events(Date now) const;
    // As they stand at the clock's now.
    EventSections events() const;

    // "Linked %@" with the link's date.
    static QString linkedDateText(Date createdAt);
    // The event's start as date and time.
    static QString eventStartText(Date start);

private:
    Sources m_sources;
    QString m_reminderID;
};

} // namespace talvor

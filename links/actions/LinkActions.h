#pragma once

#include "core/Clock.h"
#include "core/Date.h"
#include "links/drag/DragPayloads.h"
#include "links/store/LinkObjectType.h"

#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class LinksViewModel;

// The user's ways of linking objects: a note or a contact dropped on a task, a note dropped
// on an event, an event dropped on a task. Each makes one link through LinksViewModel (a new
// UUID, the current time and the metadata of its shape) and tells the user the outcome through
// the context's notice (the program shows it as a toast); a link that exists already has its metadata merged by the store and says so. Each
// answers whether the link is stored.
class LinkActions {
public:
    // What the actions ask of the application; every member is required.
    struct Context {
        // The first e-mail address of a contact the contacts service knows; none otherwise.
        std::function<std::optional<QString>(const QString &contactID)> contactEmail;
        // Counts a link change of a note; false while a deletion of that note is in flight.
        std::function<bool(const QString &noteID)> beginNoteLinkChange;
        // Ends a change that beginNoteLinkChange counted.
        std::function<void(const QString &noteID)> endNoteLinkChange;
        // Tells the user how a link went; `isError` when it was not stored.
        std::function<void(const QString &message, bool isError)> showNotice;
    };

    // An event as a link end: its EventLinkIdentity text (none when it has no identity), its
    // title and its start.
    struct Event {
        std::optional<QString> identity;
        QString title;
        std::optional<Date> start;
    };

    // All of them outlive the actions.
    LinkActions(LinksViewModel &links, Context context, const Clock &clock = Clock::system());

    // A note (metadata "title", "folderID") or a contact ("name", "email" when known) dropped
    // on the task with this external identifier.
    QCoro::Task<bool> linkObjectToReminder(ContextDrag payload, QString reminderID);
    // A note dropped on an event (metadata "title", "folderID").
    QCoro::Task<bool> linkNoteToEvent(QString noteID, QString folderID, QString title, Event event);
    // An event dropped on a task (metadata "title", "startDate" in ISO 8601 when it has a start).
    QCoro::Task<bool> linkEventToTask(QString reminderID, Event event);

private:
    struct Messages {
        QString linked;
        QString alreadyLinked;
    };

    QCoro::Task<bool> link(LinkObjectType sourceType, QString sourceID, LinkObjectType targetType, QString targetID,
                       QMap<QString, QString> metadata, Messages messages);
    QCoro::Task<bool> linkNoteToReminder(ContextDrag::Note note, QString reminderID);
    LinksViewModel &m_links;
    Context m_context;
    const Clock &m_clock;
};

} // namespace talvor

#pragma once

#include "core/Clock.h"
#include "links/actions/LinkActions.h"
#include "links/drag/DragPayloads.h"
#include "platform/eventstore/Event.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class LinksViewModel;
class ToastCenter;

// What the links made from the environment use; the references outlive the EnvironmentLinks.
struct EnvironmentLinksServices {
    LinksViewModel &links;
    ToastCenter &toasts;
    const Clock &clock;
    // The first e-mail address of a contact the contacts service knows; may be empty.
    std::function<std::optional<QString>(const QString &contactID)> contactEmail;
    // Moves the note to the notes trash (the notes model reports its own failure).
    std::function<QCoro::Task<>(QString noteID)> trashNote;
    // Whether the planning layer runs: it then keeps the links of a deleted note in order.
    std::function<bool()> planningAvailable;
    // Asks the planning layer for a sync pass; may be empty.
    std::function<void()> requestPlanningSync;
};

// The links the user makes by dragging one object onto another anywhere in the program (a
// note or a contact onto a task, a note onto an event, a task onto an event), each told in a
// toast, and the one deletion that could leave links dangling: a note's. A note's deletion and
// the link writes for that note exclude each other. Main thread only.
class EnvironmentLinks {
public:
    using Services = EnvironmentLinksServices;

    explicit EnvironmentLinks(Services services);

    // Each answers whether the link is stored (new, or an existing one refreshed).
    QCoro::Task<bool> linkObjectToReminder(ContextDrag drag, QString reminderID);
    QCoro::Task<bool> linkNoteToEvent(QString noteID, QString folderID, QString title, EventPtr event);
    QCoro::Task<bool> linkEventToTask(EventPtr event, QString reminderID);

    // Refused, with an error toast, while the links cannot be trusted, while a link write for
    // the note runs, and while the note has links that nobody would keep in order.
    QCoro::Task<> deleteNote(QString noteID);

    // Counts a link write for the note; false for an empty id or a note being deleted.
    bool beginNoteLinkMutation(const QString &noteID);
    void endNoteLinkMutation(const QString &noteID);
    bool noteDeletionInFlight(const QString &noteID) const { return m_noteDeletionsInFlight.contains(noteID); }

private:
    static LinkActions::Event linkEnd(const Event &event);

    Services m_services;
    QSet<QString> m_noteDeletionsInFlight;
    // Notes with running link writes, and how many run; no entry for none.
    QHash<QString, int> m_noteLinkMutationCounts;
    LinkActions m_actions;
};

} // namespace talvor

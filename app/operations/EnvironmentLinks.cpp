/*
 * Turns drags between notes, contacts, tasks and events into stored links, and deletes notes
 * without colliding with those link writes. The three link calls hand their work to the link
 * actions, which call back into this object for contact addresses, toasts and the bracketing of
 * note writes. Two pieces of state keep the sides apart: a per-note count of running writes, which
 * blocks deletion, and a set of notes being deleted, which blocks new writes.
 */
#include "app/operations/EnvironmentLinks.h"

#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/EventLinkIdentity.h"

namespace talvor {

// The actions are built from the stored services, not from the moved-from parameter, so the
// services member must stay declared before them. The callbacks capture this object's address, so
// it must stay in place while the actions can call them.
EnvironmentLinks::EnvironmentLinks(Services services)
    : m_services(std::move(services)),
      m_actions(m_services.links,
                LinkActions::Context {[this](const QString &contactID) {
                                          return m_services.contactEmail ? m_services.contactEmail(contactID)
                                                                         : std::nullopt;
                                      },
                                      [this](const QString &noteID) { return beginNoteLinkMutation(noteID); },
                                      [this](const QString &noteID) { endNoteLinkMutation(noteID); },
                                      [this](const QString &message, bool isError) {
                                          m_services.toasts.show(message, isError);
                                      }},
                m_services.clock)
{
}

LinkActions::Event EnvironmentLinks::linkEnd(const Event &event)
{
    // An event without a link identity still yields a title and start date, but no key.
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(event);
    return {identity ? std::optional<QString>(identity->encoded()) : std::nullopt, event.title(), event.startDate()};
}

QCoro::Task<bool> EnvironmentLinks::linkObjectToReminder(ContextDrag drag, QString reminderID)
{
    QCoro::Task<bool> linking = m_actions.linkObjectToReminder(std::move(drag), std::move(reminderID));
    co_return co_await linking;
}

QCoro::Task<bool> EnvironmentLinks::linkNoteToEvent(QString noteID, QString folderID, QString title, EventPtr event)
{
    // The event is dereferenced here, so it must not be null; its key, title and start are read
    // before the linking call begins.
    QCoro::Task<bool> linking =
        m_actions.linkNoteToEvent(std::move(noteID), std::move(folderID), std::move(title), linkEnd(*event));
    co_return co_await linking;
}

QCoro::Task<bool> EnvironmentLinks::linkEventToTask(EventPtr event, QString reminderID)
{
    QCoro::Task<bool> linking = m_actions.linkEventToTask(std::move(reminderID), linkEnd(*event));
    co_return co_await linking;
}

bool EnvironmentLinks::beginNoteLinkMutation(const QString &noteID)
{
    // A false answer leaves the count untouched, so only a successful begin should be paired with
    // an end.
    if (noteID.isEmpty() || m_noteDeletionsInFlight.contains(noteID))
        return false;
    ++m_noteLinkMutationCounts[noteID];
    return true;
}

void EnvironmentLinks::endNoteLinkMutation(const QString &noteID)
{
    // With two writes running, the first end stores 1 and the second reaches 0 and drops the
    // entry. The default of 1 makes an end without an entry a harmless removal instead of a
    // negative count.
    const int left = m_noteLinkMutationCounts.value(noteID, 1) - 1;
    if (left <= 0)
        m_noteLinkMutationCounts.remove(noteID);
    else
        m_noteLinkMutationCounts.insert(noteID, left);
}

QCoro::Task<> EnvironmentLinks::deleteNote(QString noteID)
{
    if (m_noteDeletionsInFlight.contains(noteID))
        co_return;
    LinksViewModel &links = m_services.links;
    if (!links.linksUsable()) {
        m_services.toasts.show(localized(u"Удаление заметки отменено: локальные связи сейчас недоступны.",
                                         u"Note deletion was cancelled because local links are currently unavailable."),
                               true);
        co_return;
    }
    const bool linked = !links.incomingLinks(LinkObjectType::Note, noteID).isEmpty() ||
        !links.outgoingLinks(LinkObjectType::Note, noteID).isEmpty();
    // A running write blocks the deletion even when planning is available, whereas existing links
    // block it only without planning. An empty availability callback counts as unavailable.
    const bool writing = m_noteLinkMutationCounts.value(noteID) > 0;
    const bool planning = m_services.planningAvailable && m_services.planningAvailable();
    if (writing || (linked && !planning)) {
        m_services.toasts.show(localized(u"Удаление заметки отменено. Сначала уберите все её связи.",
                                         u"Note deletion was cancelled. Remove all of its links first."),
                               true);
        co_return;
    }
    // Nothing suspends between the checks above and this insert, so no link write can begin in
    // between on the main thread. The mark stays through the awaited trashing.
    m_noteDeletionsInFlight.insert(noteID);
    QCoro::Task<> trashing = m_services.trashNote(noteID);
    co_await trashing;
    if (m_services.requestPlanningSync)
        m_services.requestPlanningSync();
    m_noteDeletionsInFlight.remove(noteID);
}

} // namespace talvor

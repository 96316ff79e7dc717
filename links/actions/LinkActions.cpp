/*
 * Turns the drop of one object on another into a stored link and a notice to the user. The public
 * coroutines check the ids, collect the metadata for their kind of object and choose the messages,
 * then pass through link, which does the storing and reports the outcome. Changes that involve a
 * note are also bracketed by beginNoteLinkChange and endNoteLinkChange, which have to stay paired.
 */
#include "links/actions/LinkActions.h"

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "links/model/LinksViewModel.h"

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QString linkNotSaved()
{
    return localized(u"Не удалось сохранить связь", u"Couldn't save the link");
}

} // namespace

// Keeps references to the view model and the clock, while the context's callbacks are moved in.
LinkActions::LinkActions(LinksViewModel &links, Context context, const Clock &clock)
    : m_links(links), m_context(std::move(context)), m_clock(clock)
{
}

// Stores one link and shows one notice for it. The parameters are taken by value because the
// coroutine can be suspended after the caller's own arguments are gone.
QCoro::Task<bool> LinkActions::link(LinkObjectType sourceType, QString sourceID, LinkObjectType targetType,
                                QString targetID, QMap<QString, QString> metadata, Messages messages)
{
    // Read before the add, since afterwards the new link itself could be found here. The result
    // only chooses between the two success messages; the add runs in either case.
    const QList<ObjectLink> existing = m_links.outgoingLinks(sourceType, sourceID);
    const bool existed = std::ranges::any_of(existing, [&](const ObjectLink &known) {
        return known.targetType == targetType && known.targetID == targetID;
    });
    ObjectLink made{newUuidText(), sourceType, sourceID, targetType, targetID, m_clock.now(), std::move(metadata)};
    QCoro::Task<bool> adding = m_links.add(std::move(made));
    const bool added = co_await adding;
    if (!added)
        m_context.showNotice(linkNotSaved(), true);
    else
        m_context.showNotice(existed ? messages.alreadyLinked : messages.linked, false);
    co_return added;
}

QCoro::Task<bool> LinkActions::linkObjectToReminder(ContextDrag payload, QString reminderID)
{
    // An empty id can't name a link end, so this stops before anything is stored.
    if (reminderID.isEmpty()) {
        m_context.showNotice(localized(u"Не удалось определить напоминание", u"Couldn't identify the reminder"), true);
        co_return false;
    }
    if (const auto *note = std::get_if<ContextDrag::Note>(&payload.value)) {
        QCoro::Task<bool> linking = linkNoteToReminder(*note, std::move(reminderID));
        co_return co_await linking;
    }
    // The note case has returned above, so the payload holds a contact. The reference points into
    // `payload`, which lives in the coroutine's frame until the end.
    const ContextDrag::Contact &contact = std::get<ContextDrag::Contact>(payload.value);
    QMap<QString, QString> metadata{{u"name"_s, contact.name}};
    const std::optional<QString> email = m_context.contactEmail ? m_context.contactEmail(contact.id) : std::nullopt;
    // An unknown or empty address leaves the key out instead of storing an empty value.
    if (email && !email->isEmpty())
        metadata.insert(u"email"_s, *email);
    QCoro::Task<bool> linking = link(LinkObjectType::Reminder, std::move(reminderID), LinkObjectType::Contact, contact.id,
                                 std::move(metadata),
                                 {localized(u"Контакт связан с задачей", u"Contact linked to the task"),
                                  localized(u"Контакт уже связан с задачей", u"Contact is already linked to this task")});
    co_return co_await linking;
}

QCoro::Task<bool> LinkActions::linkNoteToReminder(ContextDrag::Note note, QString reminderID)
{
    // The order matters: an empty id is refused before beginNoteLinkChange can count it. When that
    // call returns false nothing was counted, so this path returns without calling
    // endNoteLinkChange.
    if (note.id.isEmpty() || !m_context.beginNoteLinkChange(note.id)) {
        m_context.showNotice(linkNotSaved(), true);
        co_return false;
    }
    QCoro::Task<bool> linking = link(LinkObjectType::Reminder, std::move(reminderID), LinkObjectType::Note, note.id,
                                 {{u"title"_s, note.title}, {u"folderID"_s, note.folder}},
                                 {localized(u"Заметка связана с задачей", u"Note linked to the task"),
                                  localized(u"Заметка уже связана с задачей", u"Note is already linked to this task")});
    const bool stored = co_await linking;
    // Reached whether or not the link was stored, so a failed add also ends the counted change. It
    // comes after the await so that the note counts as changing during the whole save.
    m_context.endNoteLinkChange(note.id);
    co_return stored;
}

QCoro::Task<bool> LinkActions::linkNoteToEvent(QString noteID, QString folderID, QString title, Event event)
{
    // beginNoteLinkChange stands last, so a missing note id or event identity returns with no
    // change left open.
    if (noteID.isEmpty() || !event.identity || !m_context.beginNoteLinkChange(noteID)) {
        m_context.showNotice(localized(u"Не удалось связать заметку", u"Couldn't link the note"), true);
        co_return false;
    }
    QCoro::Task<bool> linking = link(LinkObjectType::Event, *event.identity, LinkObjectType::Note, noteID,
                                 {{u"title"_s, title}, {u"folderID"_s, folderID}},
                                 {localized(u"Заметка связана с событием", u"Note linked to the event"),
                                  localized(u"Заметка уже связана с событием", u"Note is already linked to this event")});
    const bool stored = co_await linking;
    m_context.endNoteLinkChange(noteID);
    co_return stored;
}

// Needs no begin and end calls, because neither end of this link is a note. The task is the source
// and the event the target.
QCoro::Task<bool> LinkActions::linkEventToTask(QString reminderID, Event event)
{
    if (reminderID.isEmpty() || !event.identity) {
        m_context.showNotice(localized(u"Не удалось связать событие", u"Couldn't link the event"), true);
        co_return false;
    }
    QMap<QString, QString> metadata{{u"title"_s, event.title}};
    // An event without a start is still linked, just without the "startDate" key.
    if (event.start)
        metadata.insert(u"startDate"_s, event.start->toDateTime().toString(Qt::ISODate));
    QCoro::Task<bool> linking = link(LinkObjectType::Reminder, std::move(reminderID), LinkObjectType::Event,
                                 *event.identity, std::move(metadata),
                                 {localized(u"Событие связано с задачей", u"Event linked to the task"),
                                  localized(u"Событие уже связано с задачей", u"Event is already linked to this task")});
    co_return co_await linking;
}

} // namespace talvor

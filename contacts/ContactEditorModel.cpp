/*
 * Holds the editing state of one contact between reading it and saving it. Reading sets the
 * original contact, its revision and the editable fields together; setFields changes only the
 * fields, and hasChanges compares them with the original. A save sends the original with the
 * fields applied, plus the revision, so the service can refuse it when the stored contact has
 * moved on. Success makes the returned contact the new original.
 */
#include "contacts/ContactEditorModel.h"

#include "core/LocalizedText.h"

#include <QPointer>

namespace talvor {
namespace {

QList<ContactLabeledValue> keptValues(const QList<ContactLabeledValue> &values)
{
    QList<ContactLabeledValue> kept;
    // Each value is a copy, so trimming leaves the editor's list alone: " 555 " is kept as "555"
    // with its identifier and label, and "  " is dropped.
    for (ContactLabeledValue value : values) {
        value.value = value.value.trimmed();
        if (!value.value.isEmpty())
            kept.append(std::move(value));
    }
    return kept;
}

// The fields of the saved contact, with what the user changed while it was being saved.
ContactFields withLaterEdits(ContactFields saved, const ContactFields &sent, const ContactFields &now)
{
    // A field counts as edited later only if it differs from what was sent. With "Ann " sent and
    // "Ann" stored, an untouched field becomes "Ann"; if the user typed "Anna" meanwhile, "Anna"
    // stays.
    const auto keep = [&](auto ContactFields::*field) {
        if (now.*field != sent.*field)
            saved.*field = now.*field;
    };
    keep(&ContactFields::givenName);
    keep(&ContactFields::familyName);
    keep(&ContactFields::organization);
    keep(&ContactFields::jobTitle);
    keep(&ContactFields::phones);
    keep(&ContactFields::emails);
    return saved;
}

} // namespace

ContactFields ContactFields::of(const Contact &contact)
{
    // Filled by position, so the order must follow the declaration of ContactFields.
    return {contact.givenName,    contact.familyName,         contact.organizationName,
            contact.jobTitle,     contact.phoneNumbers,       contact.emailAddresses};
}

Contact ContactFields::appliedTo(Contact contact) const
{
    // The contact comes in whole, so whatever the editor does not show passes through to the save
    // unchanged.
    contact.givenName = givenName.trimmed();
    contact.familyName = familyName.trimmed();
    contact.organizationName = organization.trimmed();
    contact.jobTitle = jobTitle.trimmed();
    contact.phoneNumbers = keptValues(phones);
    contact.emailAddresses = keptValues(emails);
    return contact;
}

ContactEditorModel::ContactEditorModel(ContactsService &service, QString contactID, std::function<void()> onChanged,
                                       QObject *parent)
    : QObject(parent), m_service(service), m_contactID(std::move(contactID)), m_onChanged(std::move(onChanged))
{
}

void ContactEditorModel::setFields(const ContactFields &fields)
{
    // Equal fields end here, so a view that writes back what fieldsChanged gave it starts no loop.
    if (m_state != State::Ready || fields == m_fields)
        return;
    m_fields = fields;
    Q_EMIT fieldsChanged();
    // A conflict stays on show while the user types; reload clears it, and the next save's result
    // replaces it.
    if (!m_conflict)
        setMessage({}, false, false);
    Q_EMIT statusChanged();
}

// Awaited tasks are held in variables (GCC 12); after each suspension the model may be gone.

QCoro::Task<> ContactEditorModel::load()
{
    const QPointer<ContactEditorModel> self(this);
    QCoro::Task<> loading = m_service.load();
    co_await loading;
    if (!self)
        co_return;
    QCoro::Task<> reading = reload();
    co_await reading;
}

QCoro::Task<> ContactEditorModel::reload()
{
    const QPointer<ContactEditorModel> self(this);
    if (!m_service.authorized()) {
        setState(State::NoAccess);
        co_return;
    }
    QCoro::Task<std::optional<Contact>> reading = m_service.readContact(m_contactID);
    const std::optional<Contact> contact = co_await reading;
    if (!self)
        co_return;
    setMessage({}, false, false);
    if (!contact) {
        setState(State::Missing);
        co_return;
    }
    // The original, revision and fields change together before fieldsChanged and statusChanged, so
    // their listeners see one consistent contact.
    m_original = *contact;
    m_revision = ContactsService::contactRevision(*contact);
    m_fields = ContactFields::of(*contact);
    setState(State::Ready);
    Q_EMIT fieldsChanged();
    Q_EMIT statusChanged();
}

QCoro::Task<bool> ContactEditorModel::save()
{
    if (m_saving || !hasChanges())
        co_return false;
    const QPointer<ContactEditorModel> self(this);
    m_saving = true;
    Q_EMIT statusChanged();
    // Kept as sent, because setFields may change m_fields while the save is suspended.
    const ContactFields sent = m_fields;
    QCoro::Task<Result<Contact, ContactEditError>> saving =
        m_service.saveContact(m_fields.appliedTo(m_original), m_revision);
    const Result<Contact, ContactEditError> saved = co_await saving;
    // The contact may be stored although the model is gone, so the caller still gets the true
    // result.
    if (!self)
        co_return saved.hasValue();
    m_saving = false;
    if (!saved) {
        // Deleted and ChangedElsewhere both count as conflicts; a store failure only shows its
        // message.
        const bool conflict = saved.error().code != ContactEditError::Code::Store;
        setMessage(saved.error().description(), true, conflict);
        co_return false;
    }
    m_original = *saved;
    m_revision = ContactsService::contactRevision(*saved);
    m_fields = withLaterEdits(ContactFields::of(*saved), sent, m_fields);
    Q_EMIT fieldsChanged();
    setMessage(localized(u"Сохранено", u"Saved"), false, false);
    if (m_onChanged)
        m_onChanged();
    co_return true;
}

void ContactEditorModel::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ContactEditorModel::setMessage(QString message, bool error, bool conflict)
{
    m_message = std::move(message);
    m_messageIsError = error;
    m_conflict = conflict;
    Q_EMIT statusChanged();
}

} // namespace talvor

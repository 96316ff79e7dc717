#pragma once

#include "contacts/ContactsService.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

// The fields of a contact the editor works on.
struct ContactFields {
    QString givenName;
    QString familyName;
    QString organization;
    QString jobTitle;
    // Values keep their identifiers and labels; a new one has neither.
    QList<ContactLabeledValue> phones;
    QList<ContactLabeledValue> emails;

    static ContactFields of(const Contact &contact);
    // `contact` with these fields; values left empty are dropped, the others trimmed.
    Contact appliedTo(Contact contact) const;

    bool operator==(const ContactFields &) const = default;
};

// The editor of one contact of the contacts store: it reads the contact with its revision,
// keeps the user's edits, and saves them only while the stored contact is still the one it
// read. A save that another program's change refused keeps the edits; `reload` drops them for
// the stored contact. Main thread only.
class ContactEditorModel : public QObject {
    Q_OBJECT

public:
    enum class State { Loading, NoAccess, Missing, Ready };

    // `service` outlives the model. `onChanged`, when given, runs after every save.
    ContactEditorModel(ContactsService &service, QString contactID, std::function<void()> onChanged = {},
                       QObject *parent = nullptr);

    const QString &contactID() const { return m_contactID; }
    State state() const { return m_state; }
    const ContactFields &fields() const { return m_fields; }
    void setFields(const ContactFields &fields);
    bool hasChanges() const { return m_state == State::Ready && m_fields != ContactFields::of(m_original); }
    bool saving() const { return m_saving; }
    // What the last save said; empty before it and after edits.
    const QString &message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    // The last save was refused because another program changed or deleted the contact.
    bool conflict() const { return m_conflict; }

    // Loads the contacts (asking for access when undecided), then reads the contact.
    QCoro::Task<> load();
    // Reads the stored contact again, dropping the edits.
    QCoro::Task<> reload();
    // Saves the edits; true when they were saved. Edits made while it runs stay, to be saved next.
    QCoro::Task<bool> save();

Q_SIGNALS:
    void stateChanged();
    void fieldsChanged();
    // saving, message, conflict or hasChanges changed.
    void statusChanged();

private:
    void setState(State state);
    void setMessage(QString message, bool error, bool conflict);

    ContactsService &m_service;
    const QString m_contactID;
    std::function<void()> m_onChanged;
    State m_state = State::Loading;
    Contact m_original;
    std::optional<ExternalEditRevision> m_revision;
    ContactFields m_fields;
    bool m_saving = false;
    QString m_message;
    bool m_messageIsError = false;
    bool m_conflict = false;
};

} // namespace talvor

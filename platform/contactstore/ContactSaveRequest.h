#pragma once

#include "platform/contactstore/ContactTypes.h"

#include <QList>
#include <QString>

namespace talvor {

// Changes to contacts and groups that the store makes together or not at all. Values to
// update or delete must come from a read of the store: their file revision shows that the file
// is still the one they were read from.
class ContactSaveRequest {
public:
    enum class Kind { AddContact, UpdateContact, DeleteContact, AddGroup, UpdateGroup, DeleteGroup, AddMember, RemoveMember };

    struct Operation {
        Kind kind = Kind::AddContact;
        Contact contact;
        ContactGroup group;
        // The address book of an added contact or group.
        QString containerIdentifier;
        // The UID of an added contact or group.
        QString uid;
        // The contact of AddMember and RemoveMember.
        QString memberIdentifier;
    };

    // Returns the identifier the contact will have.
    QString addContact(const Contact &contact, const QString &containerIdentifier);
    void updateContact(const Contact &contact);
    void deleteContact(const Contact &contact);
    // A new group named `group.name`; members are added with addMember. Returns its identifier.
    QString addGroup(const ContactGroup &group, const QString &containerIdentifier);
    // Renames the group.
    void updateGroup(const ContactGroup &group);
    void deleteGroup(const ContactGroup &group);
    // The contact and the group must be in the same address book; the group may be one that
    // this request adds.
    void addMember(const QString &contactIdentifier, const ContactGroup &group);
    void removeMember(const QString &contactIdentifier, const ContactGroup &group);

    const QList<Operation> &operations() const { return m_operations; }
    bool isEmpty() const { return m_operations.isEmpty(); }

private:
    QList<Operation> m_operations;
};

} // namespace talvor

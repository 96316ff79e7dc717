/*
 * Records changes in call order and touches no file; ContactSaveTransaction later applies them in
 * that order. Each operation fills just the fields its kind uses and leaves the others empty. An
 * added record gets its UID here, so its identifier is known before anything is saved.
 */
#include "platform/contactstore/ContactSaveRequest.h"

#include "core/UuidText.h"
#include "platform/contactstore/ContactIdentifiers.h"

namespace talvor {

QString ContactSaveRequest::addContact(const Contact &contact, const QString &containerIdentifier)
{
    Operation operation{Kind::AddContact, contact, {}, containerIdentifier, newUuidText(), {}};
    // The file name can stay empty because a card with a UID is identified by the UID. The
    // caller's contact is unchanged; the returned identifier is what addMember() needs for this
    // contact in the same request.
    operation.contact.identifier = ContactIdentifiers::item(containerIdentifier, operation.uid, {});
    operation.contact.containerIdentifier = containerIdentifier;
    m_operations.append(operation);
    return operation.contact.identifier;
}

void ContactSaveRequest::updateContact(const Contact &contact)
{
    // No address book or UID is needed: the contact's identifier and file revision lead to its
    // file.
    m_operations.append({Kind::UpdateContact, contact, {}, {}, {}, {}});
}

void ContactSaveRequest::deleteContact(const Contact &contact)
{
    m_operations.append({Kind::DeleteContact, contact, {}, {}, {}, {}});
}

QString ContactSaveRequest::addGroup(const ContactGroup &group, const QString &containerIdentifier)
{
    Operation operation{Kind::AddGroup, {}, group, containerIdentifier, newUuidText(), {}};
    operation.group.identifier = ContactIdentifiers::item(containerIdentifier, operation.uid, {});
    operation.group.containerIdentifier = containerIdentifier;
    m_operations.append(operation);
    // To add members to this group in the same request, the caller must put this identifier into
    // the group it passes to addMember().
    return operation.group.identifier;
}

void ContactSaveRequest::updateGroup(const ContactGroup &group)
{
    m_operations.append({Kind::UpdateGroup, {}, group, {}, {}, {}});
}

void ContactSaveRequest::deleteGroup(const ContactGroup &group)
{
    m_operations.append({Kind::DeleteGroup, {}, group, {}, {}, {}});
}

void ContactSaveRequest::addMember(const QString &contactIdentifier, const ContactGroup &group)
{
    m_operations.append({Kind::AddMember, {}, group, {}, {}, contactIdentifier});
}

void ContactSaveRequest::removeMember(const QString &contactIdentifier, const ContactGroup &group)
{
    m_operations.append({Kind::RemoveMember, {}, group, {}, {}, contactIdentifier});
}

} // namespace talvor

#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// What the user allowed this program to do with the contacts. Contacts know no write-only access.
enum class ContactAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, FullAccess = 3 };

// The kind of account an address book belongs to.
enum class ContactContainerType { Unassigned = 0, Local = 1, Exchange = 2, CardDAV = 3 };

// One address book: a collection folder of an account folder.
struct ContactContainer {
    QString identifier;
    QString name;
    ContactContainerType type = ContactContainerType::Local;
    QString accountIdentifier;
    QString accountTitle;
    bool allowsModifications = true;

    bool operator==(const ContactContainer &) const = default;
};

// A phone number or an e-mail address with its label. The identifier is derived from the
// contact's identifier, the kind of value, the value text and how many equal values precede
// it, so it is the same at every read of the same file and survives edits of other values;
// it changes only when the value text itself changes. A new value has an empty identifier.
struct ContactLabeledValue {
    QString identifier;
    // One of ContactLabel's tokens, or the user's own text.
    std::optional<QString> label;
    QString value;

    bool operator==(const ContactLabeledValue &) const = default;
};

// One contact as the store models it. Everything else the card holds stays in its file.
struct Contact {
    // "<address book identifier>/<UID>", or "<address book identifier>#<file name>" for a card
    // without UID. Empty for a contact not saved yet.
    QString identifier;
    QString containerIdentifier;
    QString givenName;
    QString familyName;
    QString organizationName;
    QString jobTitle;
    QList<ContactLabeledValue> phoneNumbers;
    QList<ContactLabeledValue> emailAddresses;
    // The photo's bytes; empty when the card has no inline photo.
    QByteArray imageData;
    // The SHA-256 of the file as it was read. A save of this value is refused when the file
    // holds anything else by then.
    QString fileRevision;

    bool operator==(const Contact &) const = default;
};

// A contact group of one address book (a card of kind group).
struct ContactGroup {
    QString identifier;
    QString containerIdentifier;
    QString name;
    // The identifiers of the member contacts that the address book holds, in the card's order.
    QStringList memberIdentifiers;
    QString fileRevision;

    bool operator==(const ContactGroup &) const = default;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::ContactAuthorizationStatus)

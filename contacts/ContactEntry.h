#pragma once

#include "platform/contactstore/ContactTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// One contact as the contacts service lists it.
struct ContactEntry {
    // The contacts store's identifier.
    QString id;
    // Given and family name joined by a space, else the organisation.
    QString name;
    // In the contact's order.
    QStringList emails;
    QStringList phones;
    std::optional<QString> organization;
    std::optional<QString> jobTitle;
    // The photo's bytes as the card holds them; empty without one.
    QByteArray thumbnailImageData;

    // The entry of a stored contact; none for a contact with neither a name nor an e-mail.
    static std::optional<ContactEntry> of(const Contact &contact);

    // Up to two upper-cased initials: the first characters of the first two words of the
    // name; "•" when the name has no word.
    QString initials() const;
    // The job title, else the organisation, else the first e-mail, else the first phone, else "".
    QString subtitle() const;
    // The addresses an invitation can go to: each trimmed of spaces and tabs, those with "@",
    // in the contact's order.
    QStringList usableEmails() const;

    bool operator==(const ContactEntry &) const = default;
};

} // namespace talvor

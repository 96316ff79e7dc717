#pragma once

#include "platform/contactstore/ContactLabelCoding.h"
#include "platform/contactstore/ContactTypes.h"
#include "platform/contactstore/VCardCard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace talvor {

// A phone number or e-mail address with the places it takes in the card.
struct LabeledProperty {
    qsizetype property = -1;
    // Its group's X-ABLabel line, or -1.
    qsizetype labelProperty = -1;
    ContactLabeledValue value;
};

// The five parts of a structured name (N), still escaped as the card writes them.
struct NameComponents {
    enum Part { Family = 0, Given = 1, Additional = 2, Prefixes = 3, Suffixes = 4 };
    QStringList raw{QString(), QString(), QString(), QString(), QString()};

    QString text(Part part) const;
};

// Where the fields the store models stand in a card, and what they say.
class ContactCardFields {
public:
    static QString uid(const VCardCard &card);
    // A card of kind group: KIND:group (vCard 4) or X-ADDRESSBOOKSERVER-KIND:group (vCard 3).
    static bool isGroup(const VCardCard &card);

    // The contact in `card`. A card without a structured name takes its given and family
    // name from FN (before and after the first space), unless FN only repeats the organisation
    // or the card is of kind org, whose FN names the organisation when ORG does not.
    static Contact contact(const VCardCard &card, const QString &identifier, const QString &containerIdentifier);
    static NameComponents nameComponents(const VCardCard &card);
    // What ORG names the organisation, without its units.
    static QString organization(const VCardCard &card);
    // The formatted name for a structured name and organisation: the name's parts in reading
    // order, else the organisation.
    static QString displayName(const NameComponents &name, const QString &organization);

    static QList<LabeledProperty> labeledProperties(const VCardCard &card, ContactFieldKind kind,
                                                    const QString &contactIdentifier);
    static QString propertyName(ContactFieldKind kind);

    // The first PHOTO that carries its image in the card (ENCODING=b or a data: URI), or -1.
    static qsizetype inlinePhoto(const VCardCard &card);
    static QByteArray photoData(const VCardProperty &photo);

    static QString groupName(const VCardCard &card);
    // MEMBER or X-ADDRESSBOOKSERVER-MEMBER lines.
    static bool isMemberProperty(const VCardProperty &property);
    static QStringList memberUris(const VCardCard &card);
};

} // namespace talvor

/*
 * Reads the modelled fields out of a parsed card without changing it. `contact` gathers them into
 * one value and falls back on FN when N says no name; the group functions do the same for cards
 * that list members. Functions that return a position, such as `labeledProperties` and
 * `inlinePhoto`, let the editor find the very line a value came from, so reading and writing must
 * agree on which line counts.
 */
#include "platform/contactstore/ContactCardFields.h"

#include "platform/contactstore/ContactIdentifiers.h"
#include "platform/contactstore/VCardText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QString unescapedValue(const VCardCard &card, QStringView name)
{
    const qsizetype index = card.indexOf(name);
    return index < 0 ? QString() : unescapeVCardText(card.properties[index].value);
}

// Splits before unescaping; the other way round, an escaped semicolon inside the name would cut it
// short.
QString firstComponent(const VCardCard &card, QStringView name)
{
    const qsizetype index = card.indexOf(name);
    return index < 0 ? QString() : unescapeVCardText(splitVCardComponents(card.properties[index].value).first());
}

bool hasValueIgnoringCase(const VCardCard &card, QStringView name, QStringView value)
{
    const qsizetype index = card.indexOf(name);
    return index >= 0 && card.properties[index].value.trimmed().compare(value, Qt::CaseInsensitive) == 0;
}

// A phone number may be written as a URI: "tel:+123" gives "+123", and VALUE=uri with another
// scheme gives the value as it stands. URIs are not unescaped, since vCard escapes belong to text
// values.
QString labeledValueText(ContactFieldKind kind, const VCardProperty &property)
{
    if (kind == ContactFieldKind::Phone) {
        const bool uri = property.parameterValues(u"VALUE").contains(u"uri"_s, Qt::CaseInsensitive);
        if (uri || property.value.startsWith(u"tel:", Qt::CaseInsensitive))
            return property.value.startsWith(u"tel:", Qt::CaseInsensitive) ? property.value.mid(4) : property.value;
    }
    return unescapeVCardText(property.value);
}

} // namespace

// `raw` keeps the escaped form, so a component can be written back unchanged; unescaping happens
// on each read.
QString NameComponents::text(Part part) const
{
    return unescapeVCardText(raw.value(part));
}

QString ContactCardFields::uid(const VCardCard &card)
{
    const qsizetype index = card.indexOf(u"UID");
    return index < 0 ? QString() : card.properties[index].value.trimmed();
}

bool ContactCardFields::isGroup(const VCardCard &card)
{
    return hasValueIgnoringCase(card, u"KIND", u"group") || hasValueIgnoringCase(card, u"X-ADDRESSBOOKSERVER-KIND", u"group");
}

NameComponents ContactCardFields::nameComponents(const VCardCard &card)
{
    NameComponents name;
    const qsizetype index = card.indexOf(u"N");
    if (index < 0)
        return name;
    const QStringList parts = splitVCardComponents(card.properties[index].value);
    // Components missing at the end stay as the default has them, and those beyond the known parts
    // are ignored.
    for (qsizetype i = 0; i < parts.size() && i < name.raw.size(); ++i)
        name.raw[i] = parts[i];
    return name;
}

QString ContactCardFields::organization(const VCardCard &card)
{
    return firstComponent(card, u"ORG");
}

// Joins the parts in spoken order, not in the order of N: "Lee;Ann;Mary,Jo;Dr.;" gives "Dr. Ann
// Mary Jo Lee". Commas separate several names within a part, so they turn into spaces. With an
// empty `organization`, an empty result means that N says no name at all, which `contact` and the
// editor use as a test.
QString ContactCardFields::displayName(const NameComponents &name, const QString &organization)
{
    QStringList words;
    for (const auto part : {NameComponents::Prefixes, NameComponents::Given, NameComponents::Additional,
                            NameComponents::Family, NameComponents::Suffixes}) {
        const QString text = name.text(part).replace(u',', u' ').simplified();
        if (!text.isEmpty())
            words.append(text);
    }
    return words.isEmpty() ? organization : words.join(u' ');
}

Contact ContactCardFields::contact(const VCardCard &card, const QString &identifier, const QString &containerIdentifier)
{
    Contact contact;
    contact.identifier = identifier;
    contact.containerIdentifier = containerIdentifier;
    const NameComponents name = nameComponents(card);
    contact.givenName = name.text(NameComponents::Given);
    contact.familyName = name.text(NameComponents::Family);
    contact.organizationName = organization(card);
    contact.jobTitle = unescapedValue(card, u"TITLE");
    // The last test matters for a card whose N has, say, just a prefix: that still counts as a
    // name, and FN is not taken apart.
    if (contact.givenName.isEmpty() && contact.familyName.isEmpty() && displayName(name, {}).isEmpty()) {
        const QString formatted = unescapedValue(card, u"FN").trimmed();
        const bool organizationKind = hasValueIgnoringCase(card, u"KIND", u"org");
        if (organizationKind && contact.organizationName.isEmpty())
            contact.organizationName = formatted;
        // An FN equal to the organisation is the fallback `displayName` makes for a card without a
        // person's name, so it must not be read as one. Otherwise the first space splits it: "Ann
        // Mary Lee" gives "Ann" and "Mary Lee". The earlier trim keeps that space from being a
        // leading one.
        if (!organizationKind && formatted != contact.organizationName) {
            const qsizetype space = formatted.indexOf(u' ');
            contact.givenName = space < 0 ? formatted : formatted.first(space);
            contact.familyName = space < 0 ? QString() : formatted.mid(space + 1).trimmed();
        }
    }
    for (const LabeledProperty &phone : labeledProperties(card, ContactFieldKind::Phone, identifier))
        contact.phoneNumbers.append(phone.value);
    for (const LabeledProperty &email : labeledProperties(card, ContactFieldKind::Email, identifier))
        contact.emailAddresses.append(email.value);
    const qsizetype photo = inlinePhoto(card);
    if (photo >= 0)
        contact.imageData = photoData(card.properties[photo]);
    return contact;
}

QString ContactCardFields::propertyName(ContactFieldKind kind)
{
    return kind == ContactFieldKind::Phone ? u"TEL"_s : u"EMAIL"_s;
}

QList<LabeledProperty> ContactCardFields::labeledProperties(const VCardCard &card, ContactFieldKind kind,
                                                            const QString &contactIdentifier)
{
    const QString name = propertyName(kind);
    // Collected in a pass of its own, because a label line may stand before or after its value.
    // Groups are compared in lower case, and the first label line of a group wins.
    QHash<QString, qsizetype> labelLines;
    for (qsizetype i = 0; i < card.properties.size(); ++i) {
        const VCardProperty &property = card.properties[i];
        if (property.is(u"X-ABLabel") && !property.group.isEmpty() && !labelLines.contains(property.group.toLower()))
            labelLines.insert(property.group.toLower(), i);
    }
    QList<LabeledProperty> result;
    // Counts equal values so far: two lines with the same number get 0 and 1, which tells them
    // apart in the identifier. The identifier is made from the text and this count, not the line's
    // position, so moving other lines does not alter it.
    QHash<QString, int> occurrences;
    for (qsizetype i = 0; i < card.properties.size(); ++i) {
        const VCardProperty &property = card.properties[i];
        if (!property.is(name))
            continue;
        LabeledProperty entry;
        entry.property = i;
        // -1 stands for no label line, both for a value without a group and for a group without a
        // label.
        entry.labelProperty = property.group.isEmpty() ? -1 : labelLines.value(property.group.toLower(), -1);
        const std::optional<QString> groupLabel =
            entry.labelProperty < 0 ? std::nullopt
                                    : std::optional(unescapeVCardText(card.properties[entry.labelProperty].value));
        entry.value.value = labeledValueText(kind, property);
        entry.value.label = ContactLabelCoding::label(kind, property, groupLabel);
        entry.value.identifier =
            ContactIdentifiers::labeledValue(contactIdentifier, name, entry.value.value, occurrences[entry.value.value]++);
        result.append(entry);
    }
    return result;
}

// Finds the first PHOTO whose bytes are in the card itself, marked by its encoding or a data URI.
// One that links elsewhere is passed over, so -1 can also mean a photo the card does not contain.
qsizetype ContactCardFields::inlinePhoto(const VCardCard &card)
{
    for (qsizetype i = 0; i < card.properties.size(); ++i) {
        const VCardProperty &property = card.properties[i];
        if (!property.is(u"PHOTO"))
            continue;
        const QStringList encoding = property.parameterValues(u"ENCODING");
        if (encoding.contains(u"b"_s, Qt::CaseInsensitive) || encoding.contains(u"base64"_s, Qt::CaseInsensitive)
            || property.value.startsWith(u"data:", Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Without "data:" the whole value is base64. In a data URI the part before the first comma says
// how the rest is coded: "data:image/png;base64" means base64, and a header without that ending
// means percent-encoding. A URI without a comma has no payload and gives empty bytes.
QByteArray ContactCardFields::photoData(const VCardProperty &photo)
{
    if (!photo.value.startsWith(u"data:", Qt::CaseInsensitive))
        return QByteArray::fromBase64(photo.value.toLatin1());
    const qsizetype comma = photo.value.indexOf(u',');
    if (comma < 0)
        return {};
    const QString header = photo.value.first(comma);
    const QByteArray payload = photo.value.mid(comma + 1).toUtf8();
    if (header.endsWith(u";base64", Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);
    return QByteArray::fromPercentEncoding(payload);
}

QString ContactCardFields::groupName(const VCardCard &card)
{
    const QString formatted = unescapedValue(card, u"FN");
    // FN wins; the first part of N serves a group whose FN is missing or empty.
    return formatted.isEmpty() ? firstComponent(card, u"N") : formatted;
}

// Both spellings count wherever members are read, added or removed, so a card that mixes them is
// handled as one list.
bool ContactCardFields::isMemberProperty(const VCardProperty &property)
{
    return property.is(u"MEMBER") || property.is(u"X-ADDRESSBOOKSERVER-MEMBER");
}

// The URIs come in card order, trimmed but otherwise as written, duplicates included.
QStringList ContactCardFields::memberUris(const VCardCard &card)
{
    QStringList uris;
    for (const VCardProperty &property : card.properties) {
        if (isMemberProperty(property))
            uris.append(property.value.trimmed());
    }
    return uris;
}

} // namespace talvor

/*
 * Edits a parsed card in place by comparing what `ContactCardFields` reads from it with the wanted
 * values and rewriting the lines that differ. `setContact` reads the card once and hands the
 * names, title and photo to one setter each as current and target; phone numbers and addresses are
 * read again with their line positions. Single lines are written through `setValue` and
 * `setComponent`, while `setLabeledValues` rebuilds the whole property list. The editor keeps a
 * reference, so the card must outlive it, and line indexes are looked up afresh in each setter
 * because earlier ones may have moved them.
 */
#include "platform/contactstore/ContactCardEditor.h"

#include "platform/contactstore/ContactCardFields.h"
#include "platform/contactstore/ContactIdentifiers.h"
#include "platform/contactstore/VCardText.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// A phone or e-mail line ready to be placed, with the new X-ABLabel line that has to follow it, if
// its label needs one.
struct RenderedValue {
    VCardProperty property;
    std::optional<VCardProperty> labelLine;
};

// Tells the type from the leading bytes of the data; empty for any other format, which `setPhoto`
// then writes without a type or as application/octet-stream.
QString imageMediaType(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return u"image/jpeg"_s;
    if (data.startsWith("\x89PNG"))
        return u"image/png"_s;
    if (data.startsWith("GIF8"))
        return u"image/gif"_s;
    return {};
}

// Replaces a component just when its text differs, so an untouched one keeps its own escaping.
// `setNames` uses it to work out the display name before and after with the same prefixes, middle
// names and suffixes.
NameComponents withNames(NameComponents name, const QString &given, const QString &family)
{
    if (name.text(NameComponents::Given) != given)
        name.raw[NameComponents::Given] = escapeVCardText(given);
    if (name.text(NameComponents::Family) != family)
        name.raw[NameComponents::Family] = escapeVCardText(family);
    return name;
}

} // namespace

ContactCardEditor::ContactCardEditor(VCardCard &card, QString identifier)
    : m_card(card)
    , m_identifier(std::move(identifier))
{
}

VCardCard ContactCardEditor::newCard(const QString &uid, bool group)
{
    VCardCard card = VCardCard::empty(VCardVersion::V3);
    card.put(-1, {{}, u"PRODID"_s, {}, u"-//Talvor//Contacts//EN"_s, {}});
    card.put(-1, {{}, u"UID"_s, {}, uid, {}});
    if (group)
        card.put(-1, {{}, u"X-ADDRESSBOOKSERVER-KIND"_s, {}, u"group"_s, {}});
    card.put(-1, {{}, u"FN"_s, {}, {}, {}});
    // A person's N has five components, hence four semicolons; a group's N is a single one, as
    // `setGroupName` writes it.
    card.put(-1, {{}, u"N"_s, {}, group ? QString() : u";;;;"_s, {}});
    return card;
}

bool ContactCardEditor::setContact(const Contact &target)
{
    const Contact current = ContactCardFields::contact(m_card, m_identifier, target.containerIdentifier);
    // `|=` and not `||`: every setter has to run even when an earlier one has already changed the
    // card.
    bool changed = setNames(current, target);
    changed |= setText(u"TITLE", current.jobTitle, target.jobTitle);
    changed |= setLabeledValues(ContactFieldKind::Email, target.emailAddresses);
    changed |= setLabeledValues(ContactFieldKind::Phone, target.phoneNumbers);
    changed |= setPhoto(current.imageData, target.imageData);
    return changed;
}

bool ContactCardEditor::setNames(const Contact &current, const Contact &target)
{
    const NameComponents name = ContactCardFields::nameComponents(m_card);
    const QString before = ContactCardFields::displayName(withNames(name, current.givenName, current.familyName),
                                                          current.organizationName);
    const QString after = ContactCardFields::displayName(withNames(name, target.givenName, target.familyName),
                                                         target.organizationName);
    bool changed = false;
    // Names read from FN are not in the card's N yet (it is missing or says no name): N
    // takes both.
    const bool nameChanged = current.familyName != target.familyName || current.givenName != target.givenName;
    // With FN "Ann Lee" and no N, changing the family name to "Ray" writes both parts, giving
    // "Ray;Ann;;;". Writing the family name alone would lose "Ann", since FN is no longer read
    // once N says a name.
    const bool newName = nameChanged && ContactCardFields::displayName(name, {}).isEmpty();
    if (current.familyName != target.familyName || newName) {
        setComponent(u"N", NameComponents::Family, 5, target.familyName);
        changed = true;
    }
    if (current.givenName != target.givenName || newName) {
        setComponent(u"N", NameComponents::Given, 5, target.givenName);
        changed = true;
    }
    // An organisation read from FN, as cards of kind org give it, goes into ORG once names
    // take FN over.
    const bool organizationFromFormattedName = current.organizationName != ContactCardFields::organization(m_card);
    if (current.organizationName != target.organizationName || (organizationFromFormattedName && nameChanged)) {
        setComponent(u"ORG", 0, 1, target.organizationName);
        const qsizetype org = m_card.indexOf(u"ORG");
        // ORG may carry units after the name. Clearing the name of "Acme;Sales" leaves ";Sales",
        // which stays; clearing "Acme" leaves nothing but empty parts, and the line goes.
        const QStringList parts = splitVCardComponents(m_card.properties[org].value);
        if (std::all_of(parts.begin(), parts.end(), [](const QString &part) { return part.isEmpty(); }))
            m_card.properties.removeAt(org);
        changed = true;
    }
    // Compares the derived names, not FN itself: an FN worded differently from N survives until a
    // change alters the derived name. A new organisation on a card with a person's name leaves FN
    // alone.
    if (before != after) {
        setValue(u"FN", escapeVCardText(after));
        changed = true;
    }
    return changed;
}

bool ContactCardEditor::setText(QStringView name, const QString &current, const QString &target)
{
    if (current == target)
        return false;
    // An empty text removes the lines of that name rather than leaving a blank one.
    if (target.isEmpty())
        m_card.removeAll(name);
    else
        setValue(name, escapeVCardText(target));
    return true;
}

bool ContactCardEditor::setLabeledValues(ContactFieldKind kind, const QList<ContactLabeledValue> &target)
{
    const QList<LabeledProperty> current = ContactCardFields::labeledProperties(m_card, kind, m_identifier);
    QList<ContactLabeledValue> currentValues;
    for (const LabeledProperty &entry : current)
        currentValues.append(entry.value);
    if (currentValues == target)
        return false;

    // `used` holds indexes into `current`, while `dropped` holds indexes into the card's
    // properties, naming the label lines to leave out.
    QSet<qsizetype> used;
    QSet<qsizetype> dropped;
    QStringList newGroups;
    QList<RenderedValue> rendered;
    for (const ContactLabeledValue &value : target) {
        const LabeledProperty *source = nullptr;
        // A value without an identifier is new and matches nothing. Each line can be taken once,
        // so a second value with the same identifier gets a line of its own unless another line
        // carries it too.
        for (qsizetype c = 0; c < current.size() && !value.identifier.isEmpty(); ++c) {
            if (!used.contains(c) && current[c].value.identifier == value.identifier) {
                source = &current[c];
                used.insert(c);
                break;
            }
        }
        if (source && source->value.value == value.value && source->value.label == value.label) {
            // Copied with its raw bytes. Its label line is not in `dropped` and stays where it is,
            // still tied to the value by the group name.
            rendered.append({m_card.properties[source->property], std::nullopt});
            continue;
        }
        VCardProperty property = source ? m_card.properties[source->property]
                                        : VCardProperty{{}, ContactCardFields::propertyName(kind), {}, {}, {}};
        // The raw bytes would otherwise still stand for the old content. The copied group and
        // parameters are kept, apart from those changed below.
        property.raw.clear();
        if (!source || source->value.value != value.value) {
            property.value = escapeVCardText(value.value);
            // The new value is plain escaped text; a VALUE=uri left over from the old one would
            // make a phone number be read back as a URI, without unescaping.
            property.removeParameter(u"VALUE");
        }
        std::optional<VCardProperty> labelLine;
        if (!source || source->value.label != value.label) {
            if (source && source->labelProperty >= 0)
                dropped.insert(source->labelProperty);
            // Takes out the type tokens that express a label and leaves the line's other types in
            // place.
            property.removeTypeTokens([kind](const QString &token) { return ContactLabelCoding::isLabelToken(kind, token); });
            const QStringList tokens = value.label ? ContactLabelCoding::typeTokens(kind, *value.label) : QStringList();
            property.addTypeTokens(tokens);
            // A label that no type token can express goes into an X-ABLabel line, tied to the
            // value by a shared group. Groups handed out in this loop are not in the card yet, so
            // `newGroups` keeps two new values from getting the same one.
            if (value.label && tokens.isEmpty()) {
                if (property.group.isEmpty()) {
                    property.group = m_card.unusedGroupName(newGroups);
                    newGroups.append(property.group);
                }
                labelLine = VCardProperty{property.group, u"X-ABLabel"_s, {},
                                          escapeVCardText(ContactLabelCoding::labelLineText(*value.label)), {}};
            }
        }
        rendered.append({property, labelLine});
    }
    QSet<qsizetype> places;
    for (qsizetype c = 0; c < current.size(); ++c) {
        places.insert(current[c].property);
        // The value of this line is gone, so its label line would be left describing nothing.
        if (!used.contains(c) && current[c].labelProperty >= 0)
            dropped.insert(current[c].labelProperty);
    }
    const qsizetype lastPlace = current.isEmpty() ? -1 : current.last().property;

    QList<VCardProperty> properties;
    qsizetype next = 0;
    const auto put = [&](const RenderedValue &value) {
        properties.append(value.property);
        if (value.labelLine)
            properties.append(*value.labelLine);
    };
    // Walks the old lines and fills the places in order. With places 3 and 5 and three values, the
    // first goes to 3 and the other two to 5; with one value, 3 takes it and 5 disappears.
    for (qsizetype i = 0; i < m_card.properties.size(); ++i) {
        if (dropped.contains(i))
            continue;
        if (places.contains(i)) {
            if (next < rendered.size())
                put(rendered[next++]);
            while (i == lastPlace && next < rendered.size())
                put(rendered[next++]);
            continue;
        }
        // Reached with values left when the card had no line of this kind; they go in just ahead
        // of the end line.
        if (i == m_card.endIndex()) {
            while (next < rendered.size())
                put(rendered[next++]);
        }
        properties.append(m_card.properties[i]);
    }
    m_card.properties = properties;
    return true;
}

bool ContactCardEditor::setPhoto(const QByteArray &current, const QByteArray &target)
{
    if (current == target)
        return false;
    // When `target` is empty here, `current` is not, and its bytes came from the inline photo, so
    // the index is valid for the removal. A PHOTO line that merely links to an image is not found:
    // it stays, and the new photo is added beside it.
    const qsizetype index = ContactCardFields::inlinePhoto(m_card);
    if (target.isEmpty()) {
        m_card.properties.removeAt(index);
        return true;
    }
    const QString mediaType = imageMediaType(target);
    const QString base64 = QString::fromLatin1(target.toBase64());
    VCardProperty photo{{}, u"PHOTO"_s, {}, {}, {}};
    if (m_card.version == VCardVersion::V3) {
        photo.parameters.append({u"ENCODING"_s, {u"b"_s}});
        // `mid(6)` cuts off "image/", so "image/jpeg" becomes TYPE=JPEG. Cards of another version
        // get a data URI instead; `photoData` reads both forms.
        if (!mediaType.isEmpty())
            photo.parameters.append({u"TYPE"_s, {mediaType.mid(6).toUpper()}});
        photo.value = base64;
    } else {
        photo.value = u"data:"_s + (mediaType.isEmpty() ? u"application/octet-stream"_s : mediaType) + u";base64,"_s + base64;
    }
    m_card.put(index, photo);
    return true;
}

bool ContactCardEditor::setGroupName(const QString &name)
{
    if (ContactCardFields::groupName(m_card) == name)
        return false;
    setValue(u"FN", escapeVCardText(name));
    // N is brought along if the card has one, but not added for the group's sake.
    if (m_card.indexOf(u"N") >= 0)
        setComponent(u"N", 0, 1, name);
    return true;
}

// The new line copies the property name of the last member line and goes right after it, so a card
// keeps to one spelling. Without members, a KIND line decides for MEMBER. False, with the card
// untouched, when a member line already names `uid`.
bool ContactCardEditor::addMember(const QString &uid)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < m_card.properties.size(); ++i) {
        const VCardProperty &property = m_card.properties[i];
        if (!ContactCardFields::isMemberProperty(property))
            continue;
        if (ContactIdentifiers::memberUriNames(property.value, uid))
            return false;
        last = i;
    }
    QString name = last >= 0 ? m_card.properties[last].name : QString();
    if (name.isEmpty())
        name = m_card.indexOf(u"KIND") >= 0 ? u"MEMBER"_s : u"X-ADDRESSBOOKSERVER-MEMBER"_s;
    const VCardProperty member{{}, name, {}, ContactIdentifiers::memberUri(uid), {}};
    if (last >= 0)
        m_card.properties.insert(last + 1, member);
    else
        m_card.put(-1, member);
    return true;
}

// Takes out every line that names `uid`, so duplicates go together; false when there was none.
bool ContactCardEditor::removeMember(const QString &uid)
{
    return m_card.properties.removeIf([&](const VCardProperty &property) {
        return ContactCardFields::isMemberProperty(property) && ContactIdentifiers::memberUriNames(property.value, uid);
    }) > 0;
}

// The setters leave REV as it is, so the caller stamps the card itself. The conversion to UTC must
// come first, since the "Z" is literal text in the format.
void ContactCardEditor::stampRevision(const QDateTime &now)
{
    setValue(u"REV", now.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s));
}

// `rawValue` must already be escaped. An existing line keeps its group, parameters and place; a
// missing one is added.
void ContactCardEditor::setValue(QStringView name, const QString &rawValue)
{
    const qsizetype index = m_card.indexOf(name);
    VCardProperty property = index >= 0 ? m_card.properties[index] : VCardProperty{{}, name.toString(), {}, {}, {}};
    property.value = rawValue;
    property.raw.clear();
    m_card.put(index, property);
}

// Pads a short value to `partCount` and leaves the other parts in their escaped form: family "Ray"
// in "Lee;Ann" with 5 parts gives "Ray;Ann;;;". Parts beyond `partCount` are kept.
void ContactCardEditor::setComponent(QStringView name, int part, int partCount, const QString &text)
{
    const qsizetype index = m_card.indexOf(name);
    QStringList parts = index >= 0 ? splitVCardComponents(m_card.properties[index].value) : QStringList();
    while (parts.size() < partCount)
        parts.append(QString());
    parts[part] = escapeVCardText(text);
    setValue(name, parts.join(u';'));
}

} // namespace talvor

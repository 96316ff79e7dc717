/*
 * Reduces a contact to the fields its editor works on and digests them, so that two states of a
 * contact can be compared by a short text. The path runs from `ContactRevisionPayload::of` through
 * `contactPayloadDigest` to `contactRevision`, which adds the contact's identifier.
 */
#include "store/gateway/ContactRevision.h"

#include "store/gateway/StoreEditorRevision.h"

#include <QJsonArray>
#include <QJsonObject>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Keeps the contact's order, and a JSON array keeps it too, so the same phone numbers in another
// order give another payload.
QList<ContactRevisionPayload::LabeledValue> labeledValues(const QList<ContactLabeledValue> &values)
{
    QList<ContactRevisionPayload::LabeledValue> result;
    result.reserve(values.size());
    for (const ContactLabeledValue &value : values)
        result.append({value.identifier, value.label, value.value});
    return result;
}

QJsonArray labeledValuesJson(const QList<ContactRevisionPayload::LabeledValue> &values)
{
    QJsonArray array;
    for (const ContactRevisionPayload::LabeledValue &value : values) {
        QJsonObject object{{"identifier"_L1, value.identifier}, {"value"_L1, value.value}};
        // A missing label has no key, which keeps it distinct from an empty label.
        if (value.label)
            object.insert("label"_L1, *value.label);
        array.append(object);
    }
    return array;
}

} // namespace

ContactRevisionPayload ContactRevisionPayload::of(const Contact &contact)
{
    // Filled by position, so the values must follow the order of the struct's members; swapping
    // two names would still compile. Empty image data counts as no image.
    return ContactRevisionPayload{
        contact.givenName,
        contact.familyName,
        contact.organizationName,
        contact.jobTitle,
        labeledValues(contact.phoneNumbers),
        labeledValues(contact.emailAddresses),
        sha256HexString(contact.imageData.isEmpty() ? std::nullopt : std::optional(contact.imageData)),
    };
}

std::optional<QString> contactPayloadDigest(const ContactRevisionPayload &payload)
{
    QJsonObject json{
        {"givenName"_L1, payload.givenName},
        {"familyName"_L1, payload.familyName},
        {"organizationName"_L1, payload.organizationName},
        {"jobTitle"_L1, payload.jobTitle},
        {"phones"_L1, labeledValuesJson(payload.phones)},
        {"emails"_L1, labeledValuesJson(payload.emails)},
    };
    // QJsonObject keeps its keys sorted, so inserting this one last does not affect the digest.
    if (payload.imageDigest)
        json.insert("imageDigest"_L1, *payload.imageDigest);
    return StoreEditorRevision::payloadDigest(json);
}

std::optional<ExternalEditRevision> contactRevision(const Contact &contact)
{
    const std::optional<QString> digest = contactPayloadDigest(ContactRevisionPayload::of(contact));
    // Without a digest there is no revision at all, rather than one with an empty digest that
    // could equal another.
    if (!digest)
        return std::nullopt;
    ExternalEditRevision revision;
    revision.kind = ExternalEditRevision::Kind::Contact;
    revision.identifier = contact.identifier;
    revision.digest = *digest;
    return revision;
}

} // namespace talvor

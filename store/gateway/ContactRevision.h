#pragma once

#include "platform/contactstore/ContactTypes.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// What the contact editor works on, as digested into a contact's revision; a change to any
// other field of the contact leaves the digest as it was.
struct ContactRevisionPayload {
    struct LabeledValue {
        QString identifier;
        std::optional<QString> label;
        QString value;

        bool operator==(const LabeledValue &) const = default;
    };

    QString givenName;
    QString familyName;
    QString organizationName;
    QString jobTitle;
    QList<LabeledValue> phones;
    QList<LabeledValue> emails;
    // The SHA-256 of the image; none without one.
    std::optional<QString> imageDigest;

    static ContactRevisionPayload of(const Contact &contact);

    bool operator==(const ContactRevisionPayload &) const = default;
};

// The digest of the payload's canonical JSON; 64 lower-case hexadecimal digits.
std::optional<QString> contactPayloadDigest(const ContactRevisionPayload &payload);

// The revision of a contact: its identifier and the digest of its payload.
std::optional<ExternalEditRevision> contactRevision(const Contact &contact);

} // namespace talvor

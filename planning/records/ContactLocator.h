#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace talvor::PlanningExtensions {

// How a person reference is found among the contacts (record type "TalvorContactLocatorV1",
// record name "contactLocator-" + id). Write-once, except that it can be revoked for good.
struct ContactLocator {
    qint64 schemaVersion = 1;
    // UUID text.
    QString id;
    // Planning identifier of the person reference.
    QString referenceID;
    // Stored normalised: no white space at all, no upper-case letter, at most 254 bytes in
    // UTF-8, exactly two non-empty pieces around its "@" characters. Left out when absent.
    std::optional<QString> email;
    // "+" and 7 to 15 digits. Left out when absent.
    std::optional<QString> phone;
    bool revoked = false;

    // Every rule above, and at least one of email and phone present.
    Result<void, Invalid> validate() const;
    QString recordName() const;

    QJsonObject toJson() const;
    static Result<ContactLocator, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const ContactLocator &other) const;
};

// Whether `email` is an e-mail address as contact locators store it.
bool isNormalizedEmail(const QString &email);

// Whether `phone` is "+" and 7 to 15 digits.
bool isNormalizedPhone(const QString &phone);

} // namespace talvor::PlanningExtensions

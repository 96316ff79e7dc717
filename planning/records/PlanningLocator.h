#pragma once

#include "core/Result.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor {

// Where the object of a planning reference is found in an outside provider (record type
// "TalvorLocatorV1", record name "locator-" + id). Never changes, except that it can be
// revoked, and a revocation is never undone. A reference may have several locators.
struct PlanningLocator {
    struct Payload {
        // The kind of entity in the provider ("event" for calendar events); any text.
        QString entityType;
        // The provider class of the entity's source; any text.
        QString providerClass;
        // The entity's identifier in the provider; not empty.
        QString externalID;
        // The planning reference of the calendar or list that holds the entity.
        QString calendarReferenceID;
        // Which occurrence of a repeating entity; any text.
        QString occurrence;

        bool operator==(const Payload &other) const;
    };

    qint64 schemaVersion = 1;
    // UUID text.
    QString id;
    // A planning identifier.
    QString referenceID;
    // Any text ("eventKit" for objects of the calendar store).
    QString locatorType;
    // Milliseconds since 1970-01-01 00:00 UTC, not negative.
    qint64 createdAtMilliseconds = 0;
    Payload payload;
    bool revoked = false;

    // "locator-" + id.
    QString recordName() const;

    QJsonObject toJson() const;
    // The canonical JSON of toJson(), written directly.
    void writeCanonicalJson(CanonicalJsonText &out) const;
    static Result<PlanningLocator, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // Every field equal; texts compare as Unicode text (canonically equivalent texts are equal).
    bool operator==(const PlanningLocator &other) const;
};

} // namespace talvor

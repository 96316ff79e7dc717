#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace talvor::PlanningExtensions {

// A calendar source bound to the planning reference of a calendar (record type
// "TalvorSourceDescriptorV1", record name "sourceDescriptor-" + id). Never changes once stored.
struct SourceDescriptor {
    qint64 schemaVersion = 1;
    // UUID text.
    QString id;
    // Planning identifier of the calendar object described.
    QString calendarReferenceID;
    // Planning identifier naming the kind of source.
    QString providerClass;
    // "event" or "reminder".
    QString entityType;
    // Display name: not empty, at most 1024 bytes in UTF-8.
    QString label;

    Result<void, Invalid> validate() const;
    QString recordName() const;

    QJsonObject toJson() const;
    static Result<SourceDescriptor, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const SourceDescriptor &other) const;
};

} // namespace talvor::PlanningExtensions

#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/preview/PreviewReference.h"
#include "core/json/CanonicalObjectWriter.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace talvor {

// A local item (reminder, event, note, recording, contact, project, reminder list) that a
// planning object can be bound to, as the planning coordinator gathers it from the device.
struct PlanningCandidate {
    // The occurrence of an item that does not repeat (a task, a note, a person).
    static const QString singleOccurrence;

    PreviewReference reference;
    QString title;
    // The item's local calendar or list.
    std::optional<QString> calendarID;
    // The item's external identifier in the calendar store.
    std::optional<QString> externalID;
    // Compared with a locator's provider class and occurrence.
    QString providerClass;
    QString occurrence;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    // The kind of a note document ("note", "transcript").
    std::optional<QString> documentKind;

    // Appends the candidate's canonical JSON, keys as the field names.
    void writeCanonicalJson(CanonicalJsonText &out) const;
    // Keys "reference" ({"kind", "key"}), "title", "providerClass" and "occurrence" required;
    // the optional texts are left out when absent. Keys not listed are ignored.
    static Result<PlanningCandidate, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    // The reference and the eight texts equal; absent equals absent only.
    bool operator==(const PlanningCandidate &other) const;
};

} // namespace talvor

#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "platform/eventstore/DateComponents.h"
#include "store/deleted/RestorableFields.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

class JsonObjectReader;

// The undo copy of a deleted reminder or event: what a restore needs to create it again
// without loss. Records made now are of snapshot version 3, or 4 for an occurrence of a
// series (it comes back as a separate event without repetition); version 2 comes from older
// journals.
struct DeletedItem {
    enum class Kind { Reminder, Event };
    using Alarm = DeletedItemAlarm;
    using RestorableFields = talvor::RestorableFields;

    QUuid id;
    Date deletedAt;
    std::optional<qint64> snapshotVersion;
    Kind kind = Kind::Reminder;
    QString title;
    std::optional<QString> calendarID;
    QString notes;
    std::optional<QString> originalExternalID;
    // Reminder fields: the due date that the components name, the components themselves and
    // the schedule metadata.
    std::optional<Date> due;
    std::optional<DateComponents> dueComponents;
    std::optional<Date> plannedStart;
    double duration = 0;
    bool isOnCalendar = false;
    // Event fields.
    std::optional<Date> start;
    std::optional<Date> end;
    bool isAllDay = false;
    std::optional<QString> location;
    std::optional<QString> url;
    std::optional<qint64> availabilityRaw;
    std::optional<qint64> travelMinutes;
    std::optional<QString> timeZoneIdentifier;
    std::optional<RestorableFields> restorableFields;
    std::optional<bool> hasScheduleMetadata;
    std::optional<QString> originalEventLinkKey;
    std::optional<bool> restoredAsStandaloneOccurrence;
    // The stored item as iCalendar text: a restore writes it back under the same UID with
    // every property, those the program does not model as well. None in copies of
    // occurrences and in older copies, which are re-created from the fields above.
    std::optional<QString> itemText;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &text);
    // The kind held by the member `key`; any text but a raw value fails the reader.
    static Kind readKind(JsonObjectReader &reader, QLatin1StringView key);

    // Whether a restore may re-create the item from this record: its snapshot version is
    // known and the record carries what that version promises, a placed reminder has its
    // planned start, and an event has a start and an end not before it.
    bool isRestorable() const;

    QJsonObject toJson() const;
    // A missing required key, a value of the wrong type or an unknown kind fails.
    static Result<DeletedItem, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    bool operator==(const DeletedItem &) const = default;
};

} // namespace talvor

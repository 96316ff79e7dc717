#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonEncodeError.h"
#include "links/store/ObjectLink.h"
#include "planning/store/ScheduleStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

namespace talvor {

// The state of the three local sources of planning facts at one moment.
struct LocalPlanningSnapshot {
    QList<ScheduleStore::SyncRecord> schedules;
    LinksData links;
    // Reminder list identifiers in display order.
    QStringList order;

    // The rows sorted by external identifier, the links normalised, the order as it is.
    LocalPlanningSnapshot normalized() const;

    // {"schedules", "links", "order"}, as the migration backup keeps it.
    QJsonObject toJson() const;
    static Result<LocalPlanningSnapshot, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const LocalPlanningSnapshot &) const = default;
};

// The payloads of the journal's domains. Each is the JSON of the domain's state with sorted
// keys, so that equal states give equal bytes: the journal compares them byte for byte with
// what the coordinator's hooks encode. Dates are seconds since 2001; a number JSON cannot
// carry fails the encoding. The links are in the JSON form of the link store's document.
namespace LocalPlanningPayloads {

// `rows` sorted by external identifier in code-point order, rows of one identifier in the
// order given.
QList<ScheduleStore::SyncRecord> sortedSchedules(QList<ScheduleStore::SyncRecord> rows);
// Version 1, the links sorted by id (stable), the transcript note ids once each, sorted.
LinksData normalizedLinks(QList<ObjectLink> links, QStringList transcriptNoteIDs);

// The rows as given (the journal's "schedules" payload takes them sorted).
Result<QByteArray, JsonEncodeError> schedules(const QList<ScheduleStore::SyncRecord> &rows);
// The links as given (the journal's "links" payload takes them normalised).
Result<QByteArray, JsonEncodeError> links(const LinksData &links);
Result<QByteArray, JsonEncodeError> order(const QStringList &order);

// The rows of the payload decoded last are kept.
Result<QList<ScheduleStore::SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload);
// The same for a payload written after `near`, the payload decoded last: the rows whose text
// the two share at their start and end are taken from near's rows, and only the text between
// is decoded. Answers as decodeSchedules(payload) does, errors included.
Result<QList<ScheduleStore::SyncRecord>, JsonDecodeError> decodeSchedules(const QByteArray &payload,
                                                                          const QByteArray &near);
Result<LinksData, JsonDecodeError> decodeLinks(const QByteArray &payload);
Result<QStringList, JsonDecodeError> decodeOrder(const QByteArray &payload);

} // namespace LocalPlanningPayloads
} // namespace talvor

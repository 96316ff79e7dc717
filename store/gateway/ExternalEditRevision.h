#pragma once

#include "core/Date.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvor {

// A start and an end, both included.
struct DateInterval {
    Date start;
    Date end;

    bool contains(Date date) const { return start <= date && date <= end; }
    bool operator==(const DateInterval &) const = default;
};

// The fingerprint of an event, reminder or contact of a store another program may change,
// taken when an editor opens it and compared with a fresh one before the edit is saved. Held
// only in memory; the digest covers what the item's builder put into its payload.
struct ExternalEditRevision {
    enum class Kind { Event, Reminder, Contact };
    enum class Comparison { Unchanged, Deleted, Changed };

    Kind kind = Kind::Event;
    // The event identifier (else the calendar item identifier), the reminder's calendar item
    // identifier, or the contact identifier.
    QString identifier;
    std::optional<QString> externalIdentifier;
    std::optional<Date> lastModifiedDate;
    // 64 lower-case hexadecimal digits.
    QString digest;
    // Events that repeat or are detached only.
    std::optional<Date> occurrenceDate;
    std::optional<QString> calendarIdentifier;
    std::optional<Date> startDate;

    static QString rawValue(Kind kind);
    // None for any text but the exact raw values.
    static std::optional<Kind> kindFromRawValue(const QString &text);

    // What became of the remembered item: changed without a remembered revision, deleted
    // without a current one, else changed on any difference of identity, last-modified date
    // or digest. The start takes no part.
    static Comparison compare(const std::optional<ExternalEditRevision> &remembered,
                              const std::optional<ExternalEditRevision> &current);

    // One day on either side of the start, or of the occurrence date without a start.
    std::optional<DateInterval> lookupInterval() const;

    // Equal in all eight fields, the start included.
    bool operator==(const ExternalEditRevision &) const = default;
};

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits; none without bytes.
std::optional<QString> sha256HexString(const std::optional<QByteArray> &bytes);

} // namespace talvor

#pragma once

#include "core/Date.h"

#include <QDate>
#include <QString>

#include <optional>

namespace talvor {

// Where a store keeps an item and which occurrence of it an object stands for.
struct ItemAddress {
    // The store instance the object came from; 0 for an object no store has seen.
    quint64 storeToken = 0;
    // The calendar the item is stored in and its file there; empty for a new item.
    QString calendarIdentifier;
    QString fileName;
    QString uid;
    std::optional<Date> creationDate;
    std::optional<Date> lastModifiedDate;

    // The original start of the occurrence (its recurrence identifier); none for the series
    // itself and for single items. All-day occurrences name their day.
    std::optional<Date> recurrenceInstant;
    std::optional<QDate> recurrenceDay;
    bool detached = false;
    std::optional<Date> occurrenceDate;

    bool isStored() const { return !fileName.isEmpty(); }
    bool isOccurrence() const { return recurrenceInstant.has_value(); }
    // The key of the component the item's fields were read from.
    QString componentKey() const;
    // The recurrence identifier as text: "yyyyMMdd" for a day, else UTC "yyyyMMddTHHmmssZ".
    QString recurrenceText() const;
};

} // namespace talvor

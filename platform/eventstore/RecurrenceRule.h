#pragma once

#include "core/Date.h"
#include "core/Weekday.h"
#include "platform/eventstore/StoreTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// Frequencies in the order calendar programs number them; the sub-daily ones come last.
enum class RecurrenceFrequency { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3, Hourly = 4, Minutely = 5, Secondly = 6 };

// A day of the week in a rule; `weekNumber` 0 means every such day, 2 the second, -1 the last.
struct RecurrenceDay {
    Weekday dayOfTheWeek = Weekday::Monday;
    int weekNumber = 0;

    bool operator==(const RecurrenceDay &) const = default;
};

// How a series ends: on a date (inclusive) or after a number of occurrences.
struct RecurrenceEnd {
    std::optional<Date> endDate;
    int occurrenceCount = 0;

    static RecurrenceEnd byDate(Date date) { return RecurrenceEnd{date, 0}; }
    static RecurrenceEnd byCount(int count) { return RecurrenceEnd{std::nullopt, count}; }

    bool operator==(const RecurrenceEnd &) const = default;
};

// A recurrence rule with every field; a list that is absent differs from an empty one.
struct RecurrenceRule {
    QString calendarIdentifier = QStringLiteral("gregorian");
    RecurrenceFrequency frequency = RecurrenceFrequency::Daily;
    int interval = 1;
    // 0 when the rule names none, else a `Weekday` value.
    int firstDayOfTheWeek = 0;
    std::optional<QList<RecurrenceDay>> daysOfTheWeek;
    std::optional<QList<int>> daysOfTheMonth;
    std::optional<QList<int>> daysOfTheYear;
    std::optional<QList<int>> weeksOfTheYear;
    std::optional<QList<int>> monthsOfTheYear;
    std::optional<QList<int>> setPositions;
    std::optional<RecurrenceEnd> end;
    ComponentOrigin origin;

    static RecurrenceRule simple(RecurrenceFrequency frequency, int interval, std::optional<RecurrenceEnd> end = {});

    // Equal in everything but where they were read from.
    bool operator==(const RecurrenceRule &other) const;
};

} // namespace talvor

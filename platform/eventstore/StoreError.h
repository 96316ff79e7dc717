#pragma once

#include <QString>

namespace talvor {

// A failed call of the calendar store: a domain, a code and a readable description. The codes
// below 100 are those calendar programs know; the others are the store's own.
struct StoreError {
    enum class Code {
        None = 0,
        NoCalendar = 1,
        NoStartDate = 2,
        NoEndDate = 3,
        DatesInverted = 4,
        InternalFailure = 5,
        CalendarReadOnly = 6,
        ObjectOfAnotherStore = 11,
        InvalidSpan = 13,
        CalendarHasNoSource = 14,
        CalendarDoesNotAllowEvents = 22,
        CalendarDoesNotAllowReminders = 23,
        AccessDenied = 29,
        FileUnreadable = 101,
        FileNotWritable = 102,
        FileDamaged = 103,
        ChangedOnDisk = 104,
        ItemNotFound = 105,
        DuplicateItem = 106,
        UnknownTimeZone = 107,
    };

    Code code = Code::None;
    // The file concerned, for the file errors.
    QString path;
    // What the system said, for the file errors.
    QString detail;

    static constexpr const char *domainName = "TalvorEventStore";

    QString domain() const { return QString::fromLatin1(domainName); }
    int codeValue() const { return int(code); }
    // In the interface language, read when asked.
    QString description() const;

    bool operator==(const StoreError &) const = default;
};

} // namespace talvor

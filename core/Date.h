#pragma once

#include <QDateTime>
#include <QMetaType>

#include <compare>

namespace talvor {

// An instant: seconds since 2001-01-01T00:00:00Z, as the stored formats carry it.
// Conversions to QDateTime and Unix milliseconds are for the edges of the program.
class Date {
public:
    // Seconds between the Unix epoch and 2001-01-01T00:00:00Z.
    static constexpr double referenceOffsetFromUnix = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReference) : m_seconds(secondsSinceReference) {}

    static Date fromUnixSeconds(double seconds) { return Date(seconds - referenceOffsetFromUnix); }
    static Date fromUnixMilliseconds(qint64 milliseconds) { return fromUnixSeconds(double(milliseconds) / 1000.0); }
    static Date fromDateTime(const QDateTime &dateTime) { return fromUnixMilliseconds(dateTime.toMSecsSinceEpoch()); }

    constexpr double secondsSinceReference() const { return m_seconds; }
    double unixSeconds() const { return m_seconds + referenceOffsetFromUnix; }
    // Rounded to the nearest millisecond.
    qint64 unixMilliseconds() const;
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(unixMilliseconds(), Qt::UTC); }

    constexpr Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    constexpr auto operator<=>(const Date &) const = default;

private:
    double m_seconds = 0;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::Date)

#pragma once

#include "core/Date.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>

typedef struct _icaltimezone icaltimezone;

namespace talvor {

class CustomZone;

// The zone in which an iCalendar time is written: floating (read in the user's zone), UTC, a
// named zone of the system's database, or a zone only the file defines (VTIMEZONE).
class CivilZone {
public:
    enum class Kind { Floating, Utc, Named, Custom };

    CivilZone() = default;
    static CivilZone floating() { return CivilZone(); }
    static CivilZone utc();
    static CivilZone named(const QTimeZone &zone);
    static CivilZone custom(std::shared_ptr<const CustomZone> zone);

    Kind kind() const { return m_kind; }
    // "" floating, "UTC", the zone's identifier or the file's TZID.
    QString identifier() const;
    // The zone for the libical calls: null for floating and named zones.
    icaltimezone *icalZone() const;

    // The instant of a wall-clock time; a time in a gap moves forward, a repeated time takes
    // the first.
    Date instant(const QDate &date, const QTime &time) const;
    // The wall-clock time of an instant.
    QDateTime civil(Date instant) const;

    // The user's zone, read once per process.
    static const QTimeZone &systemZone();

    bool operator==(const CivilZone &other) const;

private:
    Kind m_kind = Kind::Floating;
    QTimeZone m_zone;
    std::shared_ptr<const CustomZone> m_custom;
};

// A zone defined by a VTIMEZONE component, owned here.
class CustomZone {
public:
    // Takes a copy of the VTIMEZONE.
    explicit CustomZone(const QString &tzid, void *vtimezone);
    ~CustomZone();
    CustomZone(const CustomZone &) = delete;
    CustomZone &operator=(const CustomZone &) = delete;

    const QString &tzid() const { return m_tzid; }
    icaltimezone *zone() const { return m_zone; }

private:
    QString m_tzid;
    icaltimezone *m_zone;
};

} // namespace talvor

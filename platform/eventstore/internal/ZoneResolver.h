#pragma once

#include "platform/eventstore/internal/CivilZone.h"
#include "platform/eventstore/internal/ICal.h"

#include <QHash>
#include <QString>

#include <optional>

namespace talvor {

// A time read from or written to a property: the wall-clock value, its zone and whether it is
// a date only.
struct CivilTime {
    QDate date;
    QTime time;
    CivilZone zone;
    bool isDate = false;

    // A date alone stands for its start in the user's zone.
    Date instant() const;
    icaltimetype toIcal() const;
    static CivilTime fromIcal(const icaltimetype &value, const CivilZone &zone);
    // `instant` written in `zone`, as a date when `isDate`.
    static CivilTime at(Date instant, const CivilZone &zone, bool isDate);
};

// Finds the zones that the TZIDs of one VCALENDAR name: a named zone of the system when the
// TZID is (or ends in, or is the Windows name of) one, otherwise the file's own VTIMEZONE.
// A TZID that names neither reads as floating.
class ZoneResolver {
public:
    explicit ZoneResolver(icalcomponent *calendar) : m_calendar(calendar) {}

    CivilZone zone(const QString &tzid);
    // The time of a DTSTART-like property, or none when it has no time value.
    std::optional<CivilTime> read(icalproperty *property);
    // Every time of a multi-valued property (EXDATE, RDATE); periods give their start.
    CivilTime readValue(icalproperty *property, const icaltimetype &value);

    // The named zone with this identifier, from a process-wide cache; invalid when unknown.
    static QTimeZone namedZone(const QString &identifier);

private:
    icalcomponent *m_calendar;
    QHash<QString, CivilZone> m_zones;
};

// Writes `time` into `property` (a DTSTART-like one), with its TZID parameter, and makes
// sure `calendar` defines a named zone it uses.
void writeTime(icalcomponent *calendar, icalproperty *property, const CivilTime &time);
// Adds a VTIMEZONE for a named zone when the calendar has none with that TZID.
void ensureZoneDefinition(icalcomponent *calendar, const CivilZone &zone);

} // namespace talvor

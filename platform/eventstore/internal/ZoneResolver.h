#pragma once

#include "platform/eventstore/internal/CivilZone.h"
#include "platform/eventstore/internal/ICal.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace talvor {

// A time read from or written to a property: the wall-clock value, its zone and whether it is
// a date only.
struct CivilTime {
    QDate date;
    QTime time;
    CivilZone zone;
    bool isDate = false;

    // Whether the date (and the time) exist: no month 13, 31 February or hour 25.
    bool isValid() const { return date.isValid() && time.isValid(); }
    // A date alone stands for its start in the user's zone.
    Date instant() const;
    icaltimetype toIcal() const;
    static CivilTime fromIcal(const icaltimetype &value, const CivilZone &zone);
    // `instant` written in `zone`, as a date when `isDate`.
    static CivilTime at(Date instant, const CivilZone &zone, bool isDate);
};

// Whether a time libical read names a day and time that exist; a leap second counts.
bool isValidTime(const icaltimetype &value);

// Finds the zones that the TZIDs of one VCALENDAR name: a named zone of the system when the
// TZID is (or ends in, or is the Windows name of) one, otherwise the file's own VTIMEZONE.
// A TZID that names neither reads as floating.
class ZoneResolver {
public:
    explicit ZoneResolver(icalcomponent *calendar) : m_calendar(calendar) {}

    CivilZone zone(const QString &tzid);
    // The time of a DTSTART-like property, or none when it has no time value or an invalid one.
    std::optional<CivilTime> read(icalproperty *property);
    // One time of a multi-valued property (EXDATE, RDATE); periods give their start. Check
    // isValid() on the result.
    CivilTime readValue(icalproperty *property, const icaltimetype &value);
    // The name of the first property read since the last call whose date or time was invalid.
    QString takeRefused() { return std::exchange(m_refused, QString()); }

    // The named zone with this identifier, from a process-wide cache; invalid when unknown.
    static QTimeZone namedZone(const QString &identifier);

private:
    icalcomponent *m_calendar;
    // The few TZIDs of one file and their zones.
    std::vector<std::pair<QString, CivilZone>> m_zones;
    QString m_refused;
};

// Writes `time` into `property` (a DTSTART-like one), with its TZID parameter, and makes
// sure `calendar` defines a named zone it uses.
void writeTime(icalcomponent *calendar, icalproperty *property, const CivilTime &time);
// Adds a VTIMEZONE for a named zone when the calendar has none with that TZID.
void ensureZoneDefinition(icalcomponent *calendar, const CivilZone &zone);

} // namespace talvor

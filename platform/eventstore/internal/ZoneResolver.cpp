/*
 * Translates between libical's time values and CivilTime, a wall-clock value with its zone.
 * Reading goes from read() through readValue() to zone(), which turns a TZID into a zone and
 * remembers the answer for this resolver; named zones also go through a cache shared by the whole
 * process. Writing goes through writeTime(), which sets value and parameters together and has
 * ensureZoneDefinition() add the VTIMEZONE a named zone needs.
 */
#include "platform/eventstore/internal/ZoneResolver.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// System identifiers are tried first, then Windows names: "W. Europe Standard Time" becomes
// Europe/Berlin. The empty result is an invalid zone, which callers test with isValid().
QTimeZone lookUpNamed(const QByteArray &identifier)
{
    if (QTimeZone::isTimeZoneIdAvailable(identifier))
        return QTimeZone(identifier);
    const QByteArray fromWindows = QTimeZone::windowsIdToDefaultIanaId(identifier);
    if (!fromWindows.isEmpty())
        return QTimeZone(fromWindows);
    return {};
}

// A TZID such as "/freeassociation.sourceforge.net/Europe/Berlin" or
// "/mozilla.org/20050126_1/America/New_York" names the zone at its end.
QTimeZone namedFromTzid(const QString &tzid)
{
    // The whole TZID is tried first, then the rest after each slash from left to right, so the
    // longest ending that names a zone wins. The second example above fails as a whole, from
    // "mozilla.org" and from "20050126_1", then matches as "America/New_York".
    QTimeZone zone = ZoneResolver::namedZone(tzid);
    for (qsizetype slash = tzid.indexOf(QLatin1Char('/')); !zone.isValid() && slash >= 0;
         slash = tzid.indexOf(QLatin1Char('/'), slash + 1))
        zone = ZoneResolver::namedZone(tzid.mid(slash + 1));
    return zone;
}

// UTC under the names the time zone database gives it, a system set to UTC among them: these
// have no definition a file could carry, so times in them are UTC times.
bool namesUtc(const QString &tzid)
{
    static const QStringList aliases = {
        u"UTC"_s,       u"GMT"_s,      u"Etc/UTC"_s, u"Etc/UCT"_s, u"UCT"_s,           u"Etc/Universal"_s,
        u"Universal"_s, u"Etc/Zulu"_s, u"Zulu"_s,    u"Etc/GMT"_s, u"Etc/GMT0"_s,      u"Etc/GMT+0"_s,
        u"Etc/GMT-0"_s, u"GMT0"_s,     u"GMT+0"_s,   u"GMT-0"_s,   u"Etc/Greenwich"_s, u"Greenwich"_s,
    };
    return aliases.contains(tzid, Qt::CaseInsensitive);
}

} // namespace

Date CivilTime::instant() const
{
    return zone.instant(date, isDate ? QTime(0, 0) : time);
}

// Only UTC travels inside the libical value, which then prints with a trailing Z. A named or
// custom zone is left out here; writeTime() states it in the TZID parameter.
icaltimetype CivilTime::toIcal() const
{
    icaltimetype value = icaltime_null_time();
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    value.is_date = isDate ? 1 : 0;
    if (!isDate) {
        value.hour = time.hour();
        value.minute = time.minute();
        value.second = time.second();
    }
    value.zone = zone.kind() == CivilZone::Kind::Utc ? icaltimezone_get_utc_timezone() : nullptr;
    return value;
}

// The zone held in `value` is not looked at; the caller decides it. A date gets midnight as its
// time, since isValid() also demands a valid time, and it is floating whatever zone was passed.
CivilTime CivilTime::fromIcal(const icaltimetype &value, const CivilZone &zone)
{
    CivilTime result;
    result.date = QDate(value.year, value.month, value.day);
    result.isDate = value.is_date != 0;
    // A leap second reads as the second before it.
    result.time = result.isDate ? QTime(0, 0) : QTime(value.hour, value.minute, value.second == 60 ? 59 : value.second);
    result.zone = result.isDate ? CivilZone::floating() : zone;
    return result;
}

CivilTime CivilTime::at(Date instant, const CivilZone &zone, bool isDate)
{
    // For a date the day is read off the floating clock, not off `zone`, so that instant() on the
    // result leads back to the start of the same day.
    const QDateTime civil = (isDate ? CivilZone::floating() : zone).civil(instant);
    CivilTime result;
    result.date = civil.date();
    result.time = isDate ? QTime(0, 0) : civil.time();
    result.zone = isDate ? CivilZone::floating() : zone;
    result.isDate = isDate;
    return result;
}

bool isValidTime(const icaltimetype &value)
{
    // The zone is a mere filler here, as isValid() looks at date and time alone.
    return CivilTime::fromIcal(value, CivilZone::floating()).isValid();
}

QTimeZone ZoneResolver::namedZone(const QString &identifier)
{
    static std::mutex lock;
    static QHash<QString, QTimeZone> cache;
    // Held during the look-up as well. The mutex is not recursive, so lookUpNamed() must not call
    // back into this method.
    std::lock_guard guard(lock);
    const auto found = cache.constFind(identifier);
    if (found != cache.constEnd())
        return *found;
    const QTimeZone zone = identifier.isEmpty() ? QTimeZone() : lookUpNamed(identifier.toUtf8());
    // Unknown identifiers are stored too, as invalid zones, so the costly search runs once for
    // each.
    cache.insert(identifier, zone);
    return zone;
}

CivilZone ZoneResolver::zone(const QString &tzid)
{
    for (const auto &[known, zone] : m_zones) {
        if (known == tzid)
            return zone;
    }
    CivilZone result;
    // The order matters. UTC names come first because the system also knows many of them as named
    // zones, which would then ask for a VTIMEZONE. A system zone wins over the file's own
    // definition, which is read only when no name fits.
    if (namesUtc(tzid)) {
        result = CivilZone::utc();
    } else if (const QTimeZone named = namedFromTzid(tzid); named.isValid()) {
        result = CivilZone::named(named);
    } else if (m_calendar) {
        for (icalcomponent *definition : ical::children(m_calendar, ICAL_VTIMEZONE_COMPONENT)) {
            if (ical::valueText(ical::firstProperty(definition, ICAL_TZID_PROPERTY)) == tzid) {
                result = CivilZone::custom(std::make_shared<CustomZone>(tzid, definition));
                break;
            }
        }
    }
    // A TZID that was not found is kept as well, so a VTIMEZONE added to the calendar later is not
    // noticed by this resolver.
    m_zones.emplace_back(tzid, result);
    return result;
}

std::optional<CivilTime> ZoneResolver::read(icalproperty *property)
{
    if (!property)
        return std::nullopt;
    icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return std::nullopt;
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATETIME_VALUE && kind != ICAL_DATE_VALUE && kind != ICAL_DATETIMEDATE_VALUE)
        return std::nullopt;
    const icaltimetype time = icalvalue_get_datetime(value);
    // A null time leaves before readValue(), so it is not recorded as a refused property.
    if (icaltime_is_null_time(time))
        return std::nullopt;
    const CivilTime result = readValue(property, time);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

CivilTime ZoneResolver::readValue(icalproperty *property, const icaltimetype &value)
{
    CivilTime result;
    // A UTC value keeps UTC even if the property carries a TZID.
    if (icaltime_is_utc(value)) {
        result = CivilTime::fromIcal(value, CivilZone::utc());
    } else {
        const QString tzid = ical::parameterText(property, ICAL_TZID_PARAMETER);
        result = CivilTime::fromIcal(value, tzid.isEmpty() ? CivilZone::floating() : zone(tzid));
    }
    // The first refused name stays until takeRefused() clears it; later ones do not overwrite it.
    if (!result.isValid() && m_refused.isEmpty())
        m_refused = ical::text(icalproperty_get_property_name(property));
    return result;
}

void ensureZoneDefinition(icalcomponent *calendar, const CivilZone &zone)
{
    // UTC and floating times need no definition, and a custom zone was itself read from a
    // VTIMEZONE.
    if (zone.kind() != CivilZone::Kind::Named)
        return;
    const QByteArray tzid = ical::utf8(zone.identifier());
    for (icalcomponent *definition : ical::children(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        if (ical::utf8(ical::valueText(ical::firstProperty(definition, ICAL_TZID_PROPERTY))) == tzid)
            return;
    }
    icaltimezone *builtin = icaltimezone_get_builtin_timezone(tzid.constData());
    if (!builtin)
        return;
    // Cloned because the component belongs to libical's shared zone, which the changes below would
    // otherwise alter for the whole process.
    icalcomponent *definition = icalcomponent_new_clone(icaltimezone_get_component(builtin));
    // Transitions from 1970 on are enough for every reader and keep the file small.
    icaltimetype from = icaltime_from_string("19700101T000000Z");
    icaltimezone_truncate_vtimezone(definition, from, icaltime_null_time(), 1);
    // libical's own TZID can carry a prefix. The plain one has to match the parameter written by
    // writeTime() and the search above, or the next call would add a second definition.
    ical::removeProperties(definition, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(definition, icalproperty_new_tzid(tzid.constData()));
    icalcomponent_add_component(calendar, definition);
}

void writeTime(icalcomponent *calendar, icalproperty *property, const CivilTime &time)
{
    // Old parameters go first: a date turned into a timed value must not keep VALUE=DATE, nor a
    // time moved to UTC its former TZID.
    icalproperty_remove_parameter_by_kind(property, ICAL_TZID_PARAMETER);
    icalproperty_remove_parameter_by_kind(property, ICAL_VALUE_PARAMETER);
    icaltimetype value = time.toIcal();
    if (time.isDate) {
        icalproperty_set_value(property, icalvalue_new_date(value));
        icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_DATE));
        return;
    }
    icalproperty_set_value(property, icalvalue_new_datetime(value));
    if (time.zone.kind() == CivilZone::Kind::Named || time.zone.kind() == CivilZone::Kind::Custom) {
        icalproperty_add_parameter(property, icalparameter_new_tzid(ical::utf8(time.zone.identifier()).constData()));
        ensureZoneDefinition(calendar, time.zone);
    }
}

} // namespace talvor

#include "platform/eventstore/internal/CivilZone.h"

#include "platform/eventstore/internal/ICal.h"

namespace talvor {

CivilZone CivilZone::utc()
{
    CivilZone zone;
    zone.m_kind = Kind::Utc;
    zone.m_zone = QTimeZone::utc();
    return zone;
}

CivilZone CivilZone::named(const QTimeZone &named)
{
    CivilZone zone;
    zone.m_kind = Kind::Named;
    zone.m_zone = named;
    return zone;
}

CivilZone CivilZone::custom(std::shared_ptr<const CustomZone> custom)
{
    CivilZone zone;
    zone.m_kind = Kind::Custom;
    zone.m_custom = std::move(custom);
    return zone;
}

const QTimeZone &CivilZone::systemZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

QString CivilZone::identifier() const
{
    switch (m_kind) {
    case Kind::Floating:
        return {};
    case Kind::Utc:
        return QStringLiteral("UTC");
    case Kind::Named:
        return QString::fromUtf8(m_zone.id());
    case Kind::Custom:
        return m_custom->tzid();
    }
    return {};
}

icaltimezone *CivilZone::icalZone() const
{
    if (m_kind == Kind::Custom)
        return m_custom->zone();
    if (m_kind == Kind::Utc)
        return icaltimezone_get_utc_timezone();
    return nullptr;
}

Date CivilZone::instant(const QDate &date, const QTime &time) const
{
    switch (m_kind) {
    case Kind::Floating:
        return Date::fromDateTime(QDateTime(date, time, systemZone()));
    case Kind::Utc:
    case Kind::Named:
        return Date::fromDateTime(QDateTime(date, time, m_zone));
    case Kind::Custom: {
        std::lock_guard lock(ical::mutex());
        icaltimetype civil = icaltime_null_time();
        civil.year = date.year();
        civil.month = date.month();
        civil.day = date.day();
        civil.hour = time.hour();
        civil.minute = time.minute();
        civil.second = time.second();
        return Date::fromUnixSeconds(double(icaltime_as_timet_with_zone(civil, m_custom->zone())));
    }
    }
    return {};
}

QDateTime CivilZone::civil(Date instant) const
{
    switch (m_kind) {
    case Kind::Floating:
        return instant.toDateTime().toTimeZone(systemZone());
    case Kind::Utc:
    case Kind::Named:
        return instant.toDateTime().toTimeZone(m_zone);
    case Kind::Custom: {
        std::lock_guard lock(ical::mutex());
        const icaltimetype civil = icaltime_from_timet_with_zone(time_t(instant.unixSeconds()), 0, m_custom->zone());
        return QDateTime(QDate(civil.year, civil.month, civil.day), QTime(civil.hour, civil.minute, civil.second),
                         Qt::UTC);
    }
    }
    return {};
}

bool CivilZone::operator==(const CivilZone &other) const
{
    return m_kind == other.m_kind && identifier() == other.identifier();
}

CustomZone::CustomZone(const QString &tzid, void *vtimezone) : m_tzid(tzid), m_zone(icaltimezone_new())
{
    std::lock_guard lock(ical::mutex());
    icaltimezone_set_component(m_zone, icalcomponent_new_clone(static_cast<icalcomponent *>(vtimezone)));
}

CustomZone::~CustomZone()
{
    std::lock_guard lock(ical::mutex());
    icaltimezone_free(m_zone, 1);
}

} // namespace talvor

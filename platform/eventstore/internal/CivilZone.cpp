#include "platform/eventstore/internal/CivilZone.h"

#include "platform/eventstore/internal/ICal.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

namespace talvor {
namespace {

// Seconds since the Unix epoch of a wall-clock time read as if it were UTC.
qint64 wallClockSeconds(const QDate &date, const QTime &time)
{
    constexpr qint64 unixEpochJulianDay = 2440588;
    return (date.toJulianDay() - unixEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
}

// The instant of the wall-clock time `local` in a zone with the offset `offsetAt` has at an
// instant: a repeated time takes the first of its instants, a time in a gap the offset before
// the change (it moves forward by the length of the gap). A day either side of `local` lies
// before and after its instant whatever the offset.
qint64 resolveWallClock(qint64 local, const std::function<int(qint64)> &offsetAt)
{
    const int before = offsetAt(local - 86400);
    const int after = offsetAt(local + 86400);
    if (before == after)
        return local - before;
    const qint64 early = local - before;
    const qint64 late = local - after;
    const bool earlyFits = offsetAt(early) == before;
    const bool lateFits = offsetAt(late) == after;
    if (earlyFits && lateFits)
        return std::min(early, late);
    return lateFits && !earlyFits ? late : early;
}

// The offsets of the system's zones, process-wide: each look-up of the database is slow (a
// calendar of the library made anew), and the times of a listing fall within a few spans
// between a zone's transitions, over which the offset holds.
class ZoneOffsets {
public:
    static ZoneOffsets &shared()
    {
        static ZoneOffsets offsets;
        return offsets;
    }

    int offset(const QTimeZone &zone, qint64 instant)
    {
        const QByteArray id = zone.id();
        {
            std::lock_guard guard(m_lock);
            const std::vector<Span> &spans = m_spans[id];
            const auto after = std::upper_bound(spans.begin(), spans.end(), instant, [](qint64 at, const Span &span) { return at < span.from; });
            if (after != spans.begin() && instant < std::prev(after)->to)
                return std::prev(after)->offset;
        }
        const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
        if (!zone.hasTransitions())
            return offset;
        // The transitions around the instant, one at it included; times are whole seconds.
        const QTimeZone::OffsetData previous = zone.previousTransition(QDateTime::fromSecsSinceEpoch(instant + 1, Qt::UTC));
        const QTimeZone::OffsetData next = zone.nextTransition(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
        if (!previous.atUtc.isValid() || !next.atUtc.isValid())
            return offset;
        const Span span{previous.atUtc.toSecsSinceEpoch(), next.atUtc.toSecsSinceEpoch(), offset};
        if (!(span.from <= instant && instant < span.to))
            return offset;
        std::lock_guard guard(m_lock);
        std::vector<Span> &spans = m_spans[id];
        if (spans.size() >= maximumSpans)
            spans.clear();
        const auto at = std::lower_bound(spans.begin(), spans.end(), span.from, [](const Span &known, qint64 from) { return known.from < from; });
        if (at == spans.end() || at->from != span.from)
            spans.insert(at, span);
        return offset;
    }

private:
    // An offset that holds over [from, to).
    struct Span {
        qint64 from;
        qint64 to;
        int offset;
    };
    static constexpr size_t maximumSpans = 256;

    std::mutex m_lock;
    QHash<QByteArray, std::vector<Span>> m_spans;
};

int qtOffset(const QTimeZone &zone, qint64 instant)
{
    return ZoneOffsets::shared().offset(zone, instant);
}

} // namespace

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
    // QDateTime reads a repeated time as its second occurrence; the zone's offsets decide here.
    const qint64 local = wallClockSeconds(date, time);
    const double fraction = double(time.msec()) / 1000.0;
    switch (m_kind) {
    case Kind::Floating:
        return Date::fromUnixSeconds(double(resolveWallClock(local, [](qint64 at) { return qtOffset(systemZone(), at); })) + fraction);
    case Kind::Utc:
        return Date::fromUnixSeconds(double(local) + fraction);
    case Kind::Named:
        return Date::fromUnixSeconds(double(resolveWallClock(local, [this](qint64 at) { return qtOffset(m_zone, at); })) + fraction);
    case Kind::Custom: {
        std::lock_guard lock(ical::mutex());
        icaltimezone *zone = m_custom->zone();
        const auto offsetAt = [zone](qint64 at) {
            icaltimetype instant = icaltime_from_timet_with_zone(time_t(at), 0, icaltimezone_get_utc_timezone());
            int daylight = 0;
            return icaltimezone_get_utc_offset_of_utc_time(zone, &instant, &daylight);
        };
        return Date::fromUnixSeconds(double(resolveWallClock(local, offsetAt)) + fraction);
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

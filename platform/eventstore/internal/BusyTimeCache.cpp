/*
 * Keeps busy spans by folder and serves a query only from an entry with the same index version
 * that covers the whole range. keptRange() picks the range to read, keep() stores its spans, and
 * appendOverlapping() filters them for narrower queries.
 */
#include "platform/eventstore/internal/BusyTimeCache.h"

#include "platform/eventstore/internal/RecurrenceExpander.h"

#include <cmath>

namespace talvor {

std::optional<std::pair<Date, Date>> BusyTimeCache::keptRange(Date from, Date to, double longestSeconds)
{
    if (to.secondsSince(from) > longestSeconds)
        return std::nullopt;
    // Days of the reference calendar: midnight UTC.
    constexpr double day = 86400;
    const Date start(std::floor(from.secondsSinceReference() / day) * day);
    // One day is added after rounding up: a query from day 10.4 to day 10.6 gives days 10 to 12.
    const Date end(std::ceil(to.secondsSinceReference() / day) * day + day);
    // If only the widening exceeds the limit, the range is kept as asked.
    if (end.secondsSince(start) > longestSeconds)
        return std::make_pair(from, to);
    return std::make_pair(start, end);
}

bool BusyTimeCache::appendOverlapping(const QString &folder, quint64 version, Date from, Date to, std::vector<Span> &result) const
{
    const auto entry = m_entries.constFind(folder);
    if (entry == m_entries.constEnd() || entry->version != version || from < entry->from || entry->to < to)
        return false;
    for (const Span &span : entry->spans) {
        if (RecurrenceExpander::overlaps(span.first, span.second, from, to))
            result.push_back(span);
    }
    return true;
}

void BusyTimeCache::keep(const QString &folder, quint64 version, Date from, Date to, std::vector<Span> spans)
{
    m_entries.insert(folder, Entry{version, from, to, std::move(spans)});
}

void BusyTimeCache::forget(const QString &folder)
{
    m_entries.remove(folder);
}

} // namespace talvor

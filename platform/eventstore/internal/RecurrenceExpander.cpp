#include "platform/eventstore/internal/RecurrenceExpander.h"

#include <algorithm>
#include <functional>

namespace talvor::RecurrenceExpander {
namespace {

// Guards against rules that would run for ever (FREQ=SECONDLY without an end, say).
constexpr int maximumSteps = 200000;

// The longest an occurrence can last, with a day of slack for zone shifts.
double longestDuration(const ComponentData &series)
{
    return double(series.duration.days + 1) * 86400.0 + double(series.duration.seconds);
}

icalrecurrencetype localRule(icalrecurrencetype rule, const CivilTime &start)
{
    // The iterator works on wall-clock times without a zone; UNTIL has to be read the same way.
    if (!icaltime_is_null_time(rule.until) && icaltime_is_utc(rule.until) && !start.isDate) {
        const Date until = CivilTime::fromIcal(rule.until, CivilZone::utc()).instant();
        rule.until = CivilTime::at(until, start.zone, false).toIcal();
        rule.until.zone = nullptr;
    } else if (!icaltime_is_null_time(rule.until)) {
        rule.until.zone = nullptr;
        if (start.isDate && !rule.until.is_date) {
            rule.until.is_date = 1;
            rule.until.hour = rule.until.minute = rule.until.second = 0;
        }
    }
    return rule;
}

// Visits the instances of one rule in order, from the first that may start at or after
// `skipTo`, until `visit` answers false.
void forEachInstance(const icalrecurrencetype &rule, const CivilTime &start, std::optional<Date> skipTo,
                     const std::function<bool(const CivilTime &)> &visit)
{
    icaltimetype first = start.toIcal();
    first.zone = nullptr;
    std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator *)> iterator(
        icalrecur_iterator_new(localRule(rule, start), first), icalrecur_iterator_free);
    if (!iterator)
        return;
    // libical's jump ahead keeps the interval's rhythm for days and longer periods, but not
    // for hours, minutes or seconds; those walk from the start.
    const bool subDaily = rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
        || rule.freq == ICAL_SECONDLY_RECURRENCE;
    if (skipTo && rule.count == 0 && *skipTo > start.instant() && (!subDaily || rule.interval <= 1)) {
        icaltimetype from = CivilTime::at(*skipTo, start.zone, start.isDate).toIcal();
        from.zone = nullptr;
        icalrecur_iterator_set_start(iterator.get(), from);
    }
    for (int step = 0; step < maximumSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next))
            return;
        if (!visit(CivilTime::fromIcal(next, start.zone)))
            return;
    }
}

// The EXDATEs of a series, for quick look-ups while its instances are made.
class Exceptions {
public:
    explicit Exceptions(const ComponentData &series)
    {
        for (const CivilTime &exception : series.exceptionDates) {
            if (exception.isDate)
                m_days.push_back(exception.date);
            else
                m_instants.push_back(exception.instant());
        }
        std::sort(m_instants.begin(), m_instants.end());
    }

    bool excludes(const CivilTime &instance, Date instant) const
    {
        return std::binary_search(m_instants.begin(), m_instants.end(), instant)
            || std::find(m_days.begin(), m_days.end(), instance.date) != m_days.end();
    }

private:
    std::vector<Date> m_instants;
    std::vector<QDate> m_days;
};

// Calls `take` with every instance of the series in start order per source (DTSTART, each
// rule, the RDATEs); a rule stops when `take` answers false.
void visitInstances(const ComponentData &series, std::optional<Date> skipTo, const std::function<bool(const CivilTime &)> &take)
{
    take(*series.start);
    for (const icalrecurrencetype &rule : series.rules)
        forEachInstance(rule, *series.start, skipTo, take);
    for (const CivilTime &date : series.recurrenceDates)
        take(date);
}

void sortUnique(std::vector<Instance> &found)
{
    std::sort(found.begin(), found.end(), [](const Instance &a, const Instance &b) { return a.instant < b.instant; });
    found.erase(std::unique(found.begin(), found.end(), [](const Instance &a, const Instance &b) { return a.instant == b.instant; }),
                found.end());
}

} // namespace

std::vector<Instance> instances(const ComponentData &series, Date from, Date to)
{
    std::vector<Instance> found;
    if (!series.start)
        return found;
    const Exceptions exceptions(series);
    std::lock_guard lock(ical::mutex());
    visitInstances(series, from, [&](const CivilTime &instance) {
        const Date instant = instance.instant();
        if (instant >= to)
            return false;
        if (instant >= from && !exceptions.excludes(instance, instant))
            found.push_back(Instance{instance, instant});
        return true;
    });
    sortUnique(found);
    return found;
}

std::vector<Occurrence> occurrences(const ParsedItem &item, Date from, Date to)
{
    std::vector<Occurrence> result;
    const auto overlaps = [&](Date start, Date end) { return start < to && (end > from || (start >= from && end == start)); };
    const auto single = [&](const ComponentData &data, bool detached) {
        const Date start = *data.fields.start;
        const Date end = data.fields.end.value_or(start);
        if (overlaps(start, end))
            result.push_back(Occurrence{&data, start, end, data.recurrenceId, data.recurrenceInstant.value_or(start), detached});
    };
    if (item.isSeries()) {
        const ComponentData &series = *item.master;
        for (const Instance &instance : instances(series, from.addingSeconds(-longestDuration(series)), to)) {
            if (item.override(instance.instant))
                continue;
            const Date end = series.duration.endAfter(instance.time, instance.instant);
            if (overlaps(instance.instant, end))
                result.push_back(Occurrence{&series, instance.instant, end, instance.time, instance.instant, false});
        }
    } else if (item.master && item.master->fields.start) {
        single(*item.master, false);
    }
    // Overrides of a series, and those a file holds without their series.
    const std::optional<Exceptions> exceptions = item.isSeries() ? std::optional<Exceptions>(Exceptions(*item.master)) : std::nullopt;
    for (const ComponentData &override : item.overrides) {
        if (!exceptions || !exceptions->excludes(*override.recurrenceId, *override.recurrenceInstant))
            single(override, true);
    }
    std::sort(result.begin(), result.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.start != b.start ? a.start < b.start : a.recurrenceInstant < b.recurrenceInstant;
    });
    return result;
}

bool hasInstance(const ComponentData &series, const CivilTime &recurrenceId)
{
    const Date instant = recurrenceId.instant();
    const std::vector<Instance> found = instances(series, instant, instant.addingSeconds(1));
    return std::any_of(found.begin(), found.end(), [instant](const Instance &instance) { return instance.instant == instant; });
}

int instancesBefore(const ComponentData &series, Date instant)
{
    if (!series.start)
        return 0;
    std::vector<Instance> found;
    std::lock_guard lock(ical::mutex());
    visitInstances(series, std::nullopt, [&](const CivilTime &instance) {
        const Date at = instance.instant();
        if (at >= instant)
            return false;
        found.push_back(Instance{instance, at});
        return true;
    });
    sortUnique(found);
    return int(found.size());
}

std::optional<Date> seriesEnd(const ComponentData &series)
{
    if (!series.start)
        return std::nullopt;
    std::optional<Date> last = series.duration.endAfter(*series.start);
    const auto later = [&last](Date candidate) {
        if (!last || candidate > *last)
            last = candidate;
    };
    std::lock_guard lock(ical::mutex());
    for (const icalrecurrencetype &rule : series.rules) {
        if (rule.count > 0) {
            forEachInstance(rule, *series.start, std::nullopt, [&](const CivilTime &instance) {
                later(series.duration.endAfter(instance));
                return true;
            });
        } else if (!icaltime_is_null_time(rule.until)) {
            const CivilZone zone = icaltime_is_utc(rule.until) ? CivilZone::utc() : series.start->zone;
            later(CivilTime::fromIcal(rule.until, zone).instant().addingSeconds(longestDuration(series)));
        } else {
            return std::nullopt;
        }
    }
    for (const CivilTime &date : series.recurrenceDates)
        later(series.duration.endAfter(date));
    return last;
}

} // namespace talvor::RecurrenceExpander

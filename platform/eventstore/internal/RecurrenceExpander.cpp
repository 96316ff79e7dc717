#include "platform/eventstore/internal/RecurrenceExpander.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace talvor::RecurrenceExpander {
namespace {

// Guards against rules that would run for ever (FREQ=SECONDLY without an end, say).
constexpr int maximumSteps = 200000;

// The longest an occurrence of `duration` can last: nominal days grow by a clock change.
double longest(const ItemDuration &duration)
{
    constexpr double clockChange = 3 * 3600.0;
    return double(duration.days) * 86400.0 + double(duration.seconds) + (duration.days > 0 ? clockChange : 0.0);
}

// The same for every occurrence of a series, RDATE periods included.
double longestDuration(const ComponentData &series)
{
    double result = longest(series.duration);
    for (const RecurrenceDate &date : series.recurrenceDates) {
        if (date.length)
            result = std::max(result, longest(*date.length));
    }
    return result;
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
// `skipTo`, until `visit` answers false. A COUNT rule whose last instance is known is read as
// the same rule with that instance as UNTIL, so that it too can start anywhere.
// The seconds one step of a sub-daily rule moves the wall clock; 0 for longer periods.
qint64 subDailyUnit(const icalrecurrencetype &rule)
{
    switch (rule.freq) {
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    default:
        return 0;
    }
}

bool hasByParts(const icalrecurrencetype &rule)
{
    for (const short *part : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day, rule.by_year_day,
                              rule.by_week_no, rule.by_month, rule.by_set_pos}) {
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    }
    return false;
}

// For a sub-daily rule of plain steps, its last instance a step or more before `skipTo` (a
// wall-clock time without zone): the same series from there on. None when it cannot be known.
std::optional<icaltimetype> subDailyStepBefore(const icalrecurrencetype &rule, const CivilTime &start, Date skipTo)
{
    const qint64 step = subDailyUnit(rule) * std::max<qint64>(rule.interval, 1);
    if (step == 0 || hasByParts(rule) || start.isDate)
        return std::nullopt;
    const QDateTime first(start.date, start.time, Qt::UTC);
    const CivilTime target = CivilTime::at(skipTo, start.zone, false);
    // One step to spare for a clock change between the two wall-clock times.
    const qint64 steps = first.secsTo(QDateTime(target.date, target.time, Qt::UTC)) / step - 1;
    if (steps <= 0)
        return std::nullopt;
    const QDateTime from = first.addSecs(steps * step);
    icaltimetype result = start.toIcal();
    result.zone = nullptr;
    result.year = from.date().year();
    result.month = from.date().month();
    result.day = from.date().day();
    result.hour = from.time().hour();
    result.minute = from.time().minute();
    result.second = from.time().second();
    return result;
}

// Answers false when the step limit stopped the rule before `visit` did or the rule ended.
bool forEachInstance(icalrecurrencetype rule, const CivilTime &start, std::optional<Date> skipTo,
                     const std::optional<icaltimetype> &countedEnd, const std::function<bool(const CivilTime &)> &visit)
{
    icaltimetype first = start.toIcal();
    first.zone = nullptr;
    if (rule.count > 0 && countedEnd) {
        rule.count = 0;
        rule.until = *countedEnd;
    }
    // libical's jump ahead keeps the interval's rhythm for days and longer periods, but not
    // for hours, minutes or seconds: those start again at an instance near the target, which
    // plain steps allow to count.
    const bool skips = skipTo && rule.count == 0 && *skipTo > start.instant();
    const bool subDaily = subDailyUnit(rule) != 0;
    if (skips && subDaily && rule.interval > 1) {
        if (const std::optional<icaltimetype> from = subDailyStepBefore(rule, start, *skipTo))
            first = *from;
    }
    std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator *)> iterator(
        icalrecur_iterator_new(localRule(rule, start), first), icalrecur_iterator_free);
    if (!iterator)
        return true;
    if (skips && (!subDaily || rule.interval <= 1)) {
        icaltimetype from = CivilTime::at(*skipTo, start.zone, start.isDate).toIcal();
        from.zone = nullptr;
        icalrecur_iterator_set_start(iterator.get(), from);
    }
    for (int step = 0; step < maximumSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next))
            return true;
        if (!visit(CivilTime::fromIcal(next, start.zone)))
            return true;
    }
    return false;
}

// The EXDATEs of a series, for quick look-ups while its instances are made.
class Exceptions {
public:
    Exceptions() = default;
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

// The known last instance of the series' rule `index`, when it is a COUNT rule.
std::optional<icaltimetype> countedEnd(const ComponentData &series, size_t index)
{
    return index < series.countedEnds.size() ? series.countedEnds[index] : std::nullopt;
}

using Visit = std::function<bool(const CivilTime &, const ItemDuration &)>;

// Calls `take` with every instance of the series and its length, in start order per source
// (the RDATEs, DTSTART, each rule); a rule stops when `take` answers false. RDATEs come first
// so that a period that repeats a rule's instance keeps its own length.
// Answers false when the step limit cut a rule.
bool visitInstances(const ComponentData &series, std::optional<Date> skipTo, const Visit &take)
{
    for (const RecurrenceDate &date : series.recurrenceDates)
        take(date.time, date.length.value_or(series.duration));
    take(*series.start, series.duration);
    const auto ruleInstance = [&](const CivilTime &time) { return take(time, series.duration); };
    bool whole = true;
    for (size_t i = 0; i < series.rules.size(); ++i)
        whole = forEachInstance(series.rules[i], *series.start, skipTo, countedEnd(series, i), ruleInstance) && whole;
    return whole;
}

void sortUnique(std::vector<Instance> &found)
{
    std::stable_sort(found.begin(), found.end(), [](const Instance &a, const Instance &b) { return a.instant < b.instant; });
    found.erase(std::unique(found.begin(), found.end(), [](const Instance &a, const Instance &b) { return a.instant == b.instant; }),
                found.end());
}

// The occurrence of a series instance that an earlier override with RANGE=THISANDFUTURE
// governs: its fields, moved as that override moved from its own recurrence identifier.
Occurrence rangeOccurrence(const ComponentData &range, const Instance &instance)
{
    const CivilTime &rangeStart = *range.start;
    if (rangeStart.isDate && range.recurrenceId->isDate && instance.time.isDate) {
        CivilTime start = rangeStart;
        start.date = instance.time.date.addDays(range.recurrenceId->date.daysTo(rangeStart.date));
        const Date at = start.instant();
        return Occurrence{&range, at, range.duration.endAfter(start, at), instance.time, instance.instant, false};
    }
    const Date at = instance.instant.addingSeconds(range.fields.start->secondsSince(*range.recurrenceInstant));
    const CivilTime start = CivilTime::at(at, rangeStart.zone, rangeStart.isDate);
    return Occurrence{&range, at, range.duration.endAfter(start, at), instance.time, instance.instant, false};
}

// The occurrence of an instance that no override of its own replaces.
Occurrence seriesOccurrence(const ParsedItem &item, const Instance &instance)
{
    if (const ComponentData *range = item.rangeOverride(instance.instant))
        return rangeOccurrence(*range, instance);
    return Occurrence{&*item.master, instance.instant, instance.length.endAfter(instance.time, instance.instant), instance.time,
                      instance.instant, false};
}

// The instances of [from, to), EXDATEs left out; the rules stop once more than `limit` of
// them pass `counts`. `cut` tells whether the step limit stopped a rule first.
std::vector<Instance> collectInstances(const ComponentData &series, Date from, Date to, size_t limit,
                                       const std::function<bool(const Instance &)> &counts, bool *cut = nullptr)
{
    std::vector<Instance> found;
    if (!series.start)
        return found;
    const Exceptions exceptions(series);
    size_t counted = 0;
    // DTSTART is visited on its own and again as a rule's first instance; it counts once.
    const Date seriesStart = series.start->instant();
    bool startSeen = false;
    std::lock_guard lock(ical::mutex());
    const bool whole = visitInstances(series, from, [&](const CivilTime &instance, const ItemDuration &length) {
        const Date instant = instance.instant();
        if (instant >= to)
            return false;
        if (instant == seriesStart && std::exchange(startSeen, true))
            return true;
        if (instant >= from && !exceptions.excludes(instance, instant)) {
            found.push_back(Instance{instance, instant, length});
            if (counts(found.back()))
                ++counted;
        }
        return counted <= limit;
    });
    if (cut)
        *cut = !whole;
    sortUnique(found);
    return found;
}

} // namespace

std::vector<Instance> instances(const ComponentData &series, Date from, Date to)
{
    return collectInstances(series, from, to, SIZE_MAX, [](const Instance &) { return false; });
}

Occurrence detached(const ComponentData &override)
{
    const Date start = *override.fields.start;
    return Occurrence{&override, start, override.fields.end.value_or(start), override.recurrenceId,
                      override.recurrenceInstant.value_or(start), true};
}

Occurrence occurrenceAt(const ParsedItem &item, const CivilTime &recurrenceId)
{
    const Date instant = recurrenceId.instant();
    if (const ComponentData *override = item.override(instant))
        return detached(*override);
    return seriesOccurrence(item, Instance{recurrenceId, instant, item.master->durationAt(instant)});
}

double rangeSlack(const ParsedItem &item)
{
    double slack = 0;
    for (const ComponentData &override : item.overrides) {
        if (override.thisAndFuture && override.fields.start && override.recurrenceInstant) {
            const double shift = std::abs(override.fields.start->secondsSince(*override.recurrenceInstant));
            slack = std::max(slack, shift + longest(override.duration));
        }
    }
    return slack;
}

bool overlaps(Date start, Date end, Date from, Date to)
{
    return start < to && (end > from || (start >= from && end == start));
}

std::vector<Occurrence> occurrences(const ParsedItem &item, Date from, Date to, size_t limit, bool *truncated)
{
    std::vector<Occurrence> result;
    bool cut = false;
    const auto overlapsRange = [&](Date start, Date end) { return overlaps(start, end, from, to); };
    const auto single = [&](const ComponentData &data, bool detached) {
        const Date start = *data.fields.start;
        const Date end = data.fields.end.value_or(start);
        if (overlapsRange(start, end))
            result.push_back(Occurrence{&data, start, end, data.recurrenceId, data.recurrenceInstant.value_or(start), detached});
    };
    if (item.isSeries()) {
        const ComponentData &series = *item.master;
        const double slack = rangeSlack(item);
        const auto shown = [&](const Instance &instance) {
            if (item.override(instance.instant))
                return false;
            const Occurrence occurrence = seriesOccurrence(item, instance);
            return overlapsRange(occurrence.start, occurrence.end);
        };
        for (const Instance &instance :
             collectInstances(series, from.addingSeconds(-longestDuration(series) - slack), to.addingSeconds(slack), limit, shown,
                              &cut)) {
            if (shown(instance))
                result.push_back(seriesOccurrence(item, instance));
        }
    } else if (item.master && item.master->fields.start) {
        single(*item.master, false);
    }
    // Overrides of a series, and those a file holds without their series.
    const Exceptions exceptions = item.isSeries() ? Exceptions(*item.master) : Exceptions();
    for (const ComponentData &override : item.overrides) {
        if (!exceptions.excludes(*override.recurrenceId, *override.recurrenceInstant))
            single(override, true);
    }
    std::sort(result.begin(), result.end(), [](const Occurrence &a, const Occurrence &b) {
        return a.start != b.start ? a.start < b.start : a.recurrenceInstant < b.recurrenceInstant;
    });
    if (truncated)
        *truncated = result.size() > limit || cut;
    if (result.size() > limit)
        result.resize(limit);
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
    visitInstances(series, std::nullopt, [&](const CivilTime &instance, const ItemDuration &length) {
        const Date at = instance.instant();
        if (at >= instant)
            return false;
        found.push_back(Instance{instance, at, length});
        return true;
    });
    sortUnique(found);
    return int(found.size());
}

int ruleInstancesBefore(const ComponentData &series, size_t index, Date instant)
{
    if (!series.start || index >= series.rules.size())
        return 0;
    int count = 0;
    std::lock_guard lock(ical::mutex());
    forEachInstance(series.rules[index], *series.start, std::nullopt, countedEnd(series, index), [&](const CivilTime &time) {
        if (time.instant() >= instant)
            return false;
        ++count;
        return true;
    });
    return count;
}

std::optional<CivilTime> firstRuleInstance(const ComponentData &series, Date instant)
{
    std::optional<CivilTime> first;
    if (!series.start)
        return first;
    std::lock_guard lock(ical::mutex());
    for (size_t i = 0; i < series.rules.size(); ++i) {
        forEachInstance(series.rules[i], *series.start, instant, countedEnd(series, i), [&](const CivilTime &time) {
            const Date at = time.instant();
            if (at < instant)
                return true;
            if (!first || at < first->instant())
                first = time;
            return false;
        });
    }
    return first;
}

std::optional<icaltimetype> lastInstance(const icalrecurrencetype &rule, const CivilTime &start)
{
    std::optional<icaltimetype> last;
    std::lock_guard lock(ical::mutex());
    forEachInstance(rule, start, std::nullopt, std::nullopt, [&](const CivilTime &instance) {
        icaltimetype time = instance.toIcal();
        time.zone = nullptr;
        last = time;
        return true;
    });
    return last;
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
    for (size_t i = 0; i < series.rules.size(); ++i) {
        const icalrecurrencetype rule = series.rules[i];
        if (rule.count > 0) {
            const std::optional<icaltimetype> last = countedEnd(series, i) ? countedEnd(series, i) : lastInstance(rule, *series.start);
            if (last)
                later(series.duration.endAfter(CivilTime::fromIcal(*last, series.start->zone)));
        } else if (!icaltime_is_null_time(rule.until)) {
            const CivilZone zone = icaltime_is_utc(rule.until) ? CivilZone::utc() : series.start->zone;
            later(CivilTime::fromIcal(rule.until, zone).instant().addingSeconds(longestDuration(series)));
        } else {
            return std::nullopt;
        }
    }
    for (const RecurrenceDate &date : series.recurrenceDates)
        later(date.length.value_or(series.duration).endAfter(date.time));
    return last;
}

} // namespace talvor::RecurrenceExpander

/*
 * Changes the components of a series inside an EditableFile: leaving out an occurrence, making an
 * override, moving the original starts, and cutting the series in two. For a cut, endBefore
 * shortens the old series, while startAt and anchorOnRules fit a master to begin at the cut. Both
 * sides compare instants with the same boundary, and the occurrence at the boundary belongs to the
 * later part. The `series` argument is the parsed state used to count rule instances, while
 * `master` is the component being changed, so the rules of the two must match in order.
 */
#include "platform/eventstore/internal/SeriesEdits.h"

#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "platform/eventstore/internal/RuleCodec.h"

namespace talvor::SeriesEdits {
namespace {

// An RDATE may hold a period, of which the start counts. A missing or null value gives none, and
// the callers then leave the property as it is.
std::optional<CivilTime> timeOf(EditableFile &file, icalproperty *property)
{
    icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return std::nullopt;
    const icaltimetype time = icalvalue_isa(value) == ICAL_PERIOD_VALUE ? icalvalue_get_period(value).start
                                                                         : icalvalue_get_datetime(value);
    if (icaltime_is_null_time(time))
        return std::nullopt;
    return file.zones().readValue(property, time);
}

// Removes the EXDATE or RDATE properties of `component` on the given side of `boundary`.
void removeDates(EditableFile &file, icalcomponent *component, icalproperty_kind kind, Date boundary, bool before)
{
    for (icalproperty *property : ical::properties(component, kind)) {
        const std::optional<CivilTime> time = timeOf(file, property);
        // A date exactly at the boundary counts as not before it: it goes with `before` false and
        // stays with `before` true.
        if (time && (time->instant() < boundary) == before)
            ical::removeProperty(component, property);
    }
}

// Moves `value` by the step from `before` to `after`. When a series goes from 09:00 to 10:00, an
// exception at 09:00 goes to 10:00 too, even if the clocks changed in between.
CivilTime shifted(const CivilTime &value, const CivilTime &before, const CivilTime &after)
{
    if (before.isDate == after.isDate && before.zone == after.zone && value.isDate == before.isDate) {
        // Same form: move by the wall-clock difference, so that a series keeps its hour across
        // daylight-saving changes.
        const QDateTime from(before.date, before.time, Qt::UTC);
        const QDateTime to(after.date, after.time, Qt::UTC);
        const QDateTime moved = QDateTime(value.date, value.time, Qt::UTC).addSecs(from.secsTo(to));
        CivilTime result = value;
        result.date = moved.date();
        result.time = value.isDate ? QTime(0, 0) : moved.time();
        return result;
    }
    // Across different forms no common wall clock exists, so the elapsed time is added and the
    // result takes the form of `after`.
    const Date instant = value.instant().addingSeconds(after.instant().secondsSince(before.instant()));
    return CivilTime::at(instant, after.zone, after.isDate);
}

} // namespace

CivilTime recurrenceIdAt(Date instant, const std::optional<QDate> &day, const CivilTime &seriesStart)
{
    if (seriesStart.isDate) {
        CivilTime result;
        // A given day wins over the instant, whose date depends on the zone it is read in.
        result.date = day ? *day : CivilTime::at(instant, CivilZone::floating(), true).date;
        result.isDate = true;
        return result;
    }
    return CivilTime::at(instant, seriesStart.zone, false);
}

void setUid(icalcomponent *component, const QString &uid)
{
    ical::removeProperties(component, ICAL_UID_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_uid(ical::utf8(uid).constData()));
}

// The copy loses what makes it repeat and is not yet in the calendar; the caller owns it. It still
// has the master's DTSTART, so the caller has to set the occurrence's own times.
ical::Component makeOverride(EditableFile &file, icalcomponent *master, const CivilTime &recurrenceId)
{
    ical::Component copy = ical::clone(master);
    ical::removeProperties(copy.get(), ICAL_RECURRENCEID_PROPERTY);
    ical::removeProperties(copy.get(), ICAL_RRULE_PROPERTY);
    ical::removeProperties(copy.get(), ICAL_RDATE_PROPERTY);
    ical::removeProperties(copy.get(), ICAL_EXDATE_PROPERTY);
    ical::removeProperties(copy.get(), ICAL_EXRULE_PROPERTY);
    icalproperty *property = icalproperty_new(ICAL_RECURRENCEID_PROPERTY);
    writeTime(file.calendar(), property, recurrenceId);
    icalcomponent_add_property(copy.get(), property);
    return copy;
}

void excludeOccurrence(EditableFile &file, const QString &uid, icalcomponent *master, const CivilTime &recurrenceId)
{
    // An override left behind would still stand for the occurrence after the EXDATE. Removing a
    // component only detaches it, so it is freed as well.
    if (icalcomponent *override = file.override(uid, recurrenceId.instant())) {
        icalcomponent_remove_component(file.calendar(), override);
        icalcomponent_free(override);
    }
    icalproperty *property = icalproperty_new(ICAL_EXDATE_PROPERTY);
    writeTime(file.calendar(), property, recurrenceId);
    icalcomponent_add_property(master, property);
}

// Requires `series.start` to be set, and `series` to describe the master before the cut, since the
// instance counts are taken from it.
void endBefore(EditableFile &file, const QString &uid, icalcomponent *master, const ComponentData &series, const CivilTime &from)
{
    const Date boundary = from.instant();
    // UNTIL is inclusive: the last second (for an all-day series the day) before the occurrence.
    // A rule that ends before it anyway keeps its end.
    const icaltimetype until = RuleCodec::untilValue(boundary.addingSeconds(-1), *series.start);
    size_t index = 0;
    for (icalproperty *property : ical::properties(master, ICAL_RRULE_PROPERTY)) {
        // The property's own rule, its scale too, which setting the rule again copies.
        icalrecurrencetype rule = icalproperty_get_rrule(property);
        // A rule with COUNT=5 keeps it if all 5 instances lie before the boundary; with 3 before,
        // it swaps COUNT for UNTIL. An UNTIL exactly at the boundary would still include that
        // occurrence, so it is replaced.
        const bool endsBefore = rule.count > 0
            ? RecurrenceExpander::ruleInstancesBefore(series, index, boundary) >= rule.count
            : !icaltime_is_null_time(rule.until)
                && CivilTime::fromIcal(rule.until, icaltime_is_utc(rule.until) ? CivilZone::utc() : series.start->zone).instant() < boundary;
        // Counts skipped rules too, or the next property would be measured against the wrong rule
        // of `series`.
        ++index;
        if (endsBefore)
            continue;
        rule.count = 0;
        rule.until = until;
        icalproperty_set_rrule(property, rule);
    }
    removeDates(file, master, ICAL_RDATE_PROPERTY, boundary, false);
    removeDates(file, master, ICAL_EXDATE_PROPERTY, boundary, false);
    for (icalcomponent *component : file.components(uid)) {
        icalproperty *recurrenceId = ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY);
        if (!recurrenceId)
            continue;
        const std::optional<CivilTime> time = timeOf(file, recurrenceId);
        // The original start decides, not where the override was moved to.
        if (time && time->instant() >= boundary) {
            icalcomponent_remove_component(file.calendar(), component);
            icalcomponent_free(component);
        }
    }
}

void startAt(EditableFile &file, icalcomponent *master, const ComponentData &series, const CivilTime &from)
{
    const Date boundary = from.instant();
    size_t index = 0;
    for (icalproperty *property : ical::properties(master, ICAL_RRULE_PROPERTY)) {
        // The property's own rule, its scale too, which setting the rule again copies.
        icalrecurrencetype rule = icalproperty_get_rrule(property);
        if (rule.count > 0) {
            // With COUNT=10 and 4 instances before the boundary, 6 remain. The floor of 1 matters
            // because a count of 0 means no COUNT, which would make the rule endless.
            rule.count = qMax(1, rule.count - RecurrenceExpander::ruleInstancesBefore(series, index, boundary));
            icalproperty_set_rrule(property, rule);
        }
        ++index;
    }
    removeDates(file, master, ICAL_RDATE_PROPERTY, boundary, true);
    removeDates(file, master, ICAL_EXDATE_PROPERTY, boundary, true);
}

// Rules are walked from DTSTART, so a series can't start on an extra date they don't give. If a
// Monday series is cut at an RDATE on Wednesday 8 May 2024, DTSTART goes to Monday 13 May and the
// Wednesday stays as an RDATE. This belongs after startAt, which would drop that RDATE if the
// occurrence had been moved to before the boundary.
void anchorOnRules(EditableFile &file, icalcomponent *master, const ComponentData &series, const CivilTime &from)
{
    if (series.rules.empty())
        return;
    const Date boundary = from.instant();
    const std::optional<CivilTime> next = RecurrenceExpander::firstRuleInstance(series, boundary);
    if (next && next->instant() == boundary)
        return;
    // No rule instance is left from here on, so the start and any remaining RDATEs carry the
    // series alone.
    if (!next) {
        ical::removeProperties(master, ICAL_RRULE_PROPERTY);
        return;
    }
    // The copy's start is the occurrence as saved, perhaps moved: the rules' start moves with it.
    const ComponentData copy = file.read(master);
    const CivilTime start = shifted(*next, from, *copy.start);
    icalproperty *extra = nullptr;
    // The RDATE that gave this occurrence is reused; otherwise a moved occurrence would show at
    // its old time as well.
    for (icalproperty *property : ical::properties(master, ICAL_RDATE_PROPERTY)) {
        const std::optional<CivilTime> time = timeOf(file, property);
        if (time && time->instant() == boundary)
            extra = property;
    }
    if (!extra) {
        extra = icalproperty_new(ICAL_RDATE_PROPERTY);
        icalcomponent_add_property(master, extra);
    }
    writeTime(file.calendar(), extra, *copy.start);
    writeTime(file.calendar(), ical::firstProperty(master, ICAL_DTSTART_PROPERTY), start);
    // The length comes from `copy`, read before DTSTART changed, so moving the start doesn't
    // stretch the occurrence.
    if (icalproperty *end = ical::firstProperty(master, ICAL_DTEND_PROPERTY))
        writeTime(file.calendar(), end, CivilTime::at(copy.duration.endAfter(start), start.zone, start.isDate));
}

// EXDATE and RECURRENCE-ID name an occurrence by its original start, so they would match nothing
// once the series' start has moved.
void shiftRecurrenceIds(EditableFile &file, const QString &uid, icalcomponent *master, const CivilTime &before,
                        const CivilTime &after)
{
    // The instant alone is not enough: the same moment in another zone or as a date still needs
    // rewriting.
    if (before.instant() == after.instant() && before.isDate == after.isDate && before.zone == after.zone)
        return;
    const auto shift = [&](icalproperty *property) {
        if (const std::optional<CivilTime> time = timeOf(file, property))
            writeTime(file.calendar(), property, shifted(*time, before, after));
    };
    for (icalproperty *property : ical::properties(master, ICAL_EXDATE_PROPERTY))
        shift(property);
    for (icalcomponent *component : file.components(uid)) {
        // The master has no RECURRENCE-ID and is passed over here.
        if (icalproperty *recurrenceId = ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY))
            shift(recurrenceId);
    }
}

} // namespace talvor::SeriesEdits

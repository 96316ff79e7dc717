/*
 * Translates recurrence rules between libical's icalrecurrencetype and RecurrenceRule. Reading
 * goes field by field into optional lists, where a missing list stands for an absent BY part;
 * writing puts back just the fields that differ, so that what RecurrenceRule can't express stays
 * in the libical rule. The form of an UNTIL depends on the series' start, so both directions take
 * that start, and untilValue picks the form of a new one. StoredRule takes another way, through
 * the rule's text.
 */
#include "platform/eventstore/internal/RuleCodec.h"

namespace talvor::RuleCodec {
namespace {

RecurrenceFrequency frequencyOf(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return RecurrenceFrequency::Secondly;
    case ICAL_MINUTELY_RECURRENCE:
        return RecurrenceFrequency::Minutely;
    case ICAL_HOURLY_RECURRENCE:
        return RecurrenceFrequency::Hourly;
    case ICAL_WEEKLY_RECURRENCE:
        return RecurrenceFrequency::Weekly;
    case ICAL_MONTHLY_RECURRENCE:
        return RecurrenceFrequency::Monthly;
    case ICAL_YEARLY_RECURRENCE:
        return RecurrenceFrequency::Yearly;
    // A rule without a frequency lands here too and reads as Daily.
    default:
        return RecurrenceFrequency::Daily;
    }
}

icalrecurrencetype_frequency icalFrequencyOf(RecurrenceFrequency frequency)
{
    switch (frequency) {
    case RecurrenceFrequency::Secondly:
        return ICAL_SECONDLY_RECURRENCE;
    case RecurrenceFrequency::Minutely:
        return ICAL_MINUTELY_RECURRENCE;
    case RecurrenceFrequency::Hourly:
        return ICAL_HOURLY_RECURRENCE;
    case RecurrenceFrequency::Weekly:
        return ICAL_WEEKLY_RECURRENCE;
    case RecurrenceFrequency::Monthly:
        return ICAL_MONTHLY_RECURRENCE;
    case RecurrenceFrequency::Yearly:
        return ICAL_YEARLY_RECURRENCE;
    case RecurrenceFrequency::Daily:
        break;
    }
    return ICAL_DAILY_RECURRENCE;
}

// libical ends its BY arrays with ICAL_RECURRENCE_ARRAY_MAX. An array that begins with it reads as
// no list, so the result is never an empty list; the bound N covers an array without an end mark.
template <size_t N>
std::optional<QList<int>> readList(const short (&values)[N], int (*decode)(short) = nullptr)
{
    if (values[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return std::nullopt;
    QList<int> result;
    for (size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        result.append(decode ? decode(values[i]) : values[i]);
    return result;
}

// Copies at most N - 1 values and drops the rest, so that the end mark has a slot. No list and an
// empty list both put the mark at index 0, which readList takes for no list.
template <size_t N>
void writeList(short (&values)[N], const std::optional<QList<int>> &list)
{
    size_t i = 0;
    if (list) {
        for (; i < N - 1 && i < size_t(list->size()); ++i)
            values[i] = short(list->at(qsizetype(i)));
    }
    values[i] = ICAL_RECURRENCE_ARRAY_MAX;
}

// Drops the leap-month flag that libical packs into a BYMONTH value. The flag stays in the rule as
// long as write finds the months unchanged and leaves by_month alone.
int monthOf(short encoded)
{
    return icalrecurrencetype_month_month(encoded);
}

// The weekday number is cast as it is, so Weekday has to keep libical's numbering; writeDays
// relies on the same.
std::optional<QList<RecurrenceDay>> readDays(const icalrecurrencetype &rule)
{
    if (rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return std::nullopt;
    QList<RecurrenceDay> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        days.append(RecurrenceDay{Weekday(icalrecurrencetype_day_day_of_week(rule.by_day[i])),
                                  icalrecurrencetype_day_position(rule.by_day[i])});
    return days;
}

// The second Tuesday (weekday 3) becomes 8 * 2 + 3 = 19 and the last Friday (weekday 6) becomes
// -(8 * 1 + 6) = -14. With position 0 the bare weekday number remains, which means that weekday
// without a position.
void writeDays(icalrecurrencetype &rule, const std::optional<QList<RecurrenceDay>> &days)
{
    int i = 0;
    if (days) {
        for (; i < ICAL_BY_DAY_SIZE - 1 && i < days->size(); ++i) {
            const RecurrenceDay &day = days->at(i);
            const int position = day.weekNumber;
            const int weekday = int(day.dayOfTheWeek);
            // libical's encoding: 8 * |position| + weekday, negative for positions from the end.
            rule.by_day[i] = short(position < 0 ? -(8 * -position + weekday) : 8 * position + weekday);
        }
    }
    rule.by_day[i] = ICAL_RECURRENCE_ARRAY_MAX;
}

} // namespace

icalrecurrencetype empty()
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    return rule;
}

icalrecurrencetype ownedCopy(icalproperty *property)
{
    icalrecurrencetype rule = icalproperty_get_rrule(property);
    // The struct is copied by value, but this pointer still leads to text that belongs to the
    // property.
    rule.rscale = nullptr;
    return rule;
}

StoredRule::StoredRule(icalproperty *property)
{
    icalrecurrencetype rule = ownedCopy(property);
    m_counted = rule.count > 0;
    // The text of a rule without its RSCALE leaves out SKIP, which the expansion still follows.
    m_skip = rule.skip;
    // No text stands for a rule without a frequency, which libical gives no instance of.
    if (char *text = icalrecurrencetype_as_string_r(&rule)) {
        // The QByteArray takes its own copy, so libical's buffer can be released right after.
        m_text = text;
        icalmemory_free_buffer(text);
    }
}

StoredRule::operator icalrecurrencetype() const
{
    icalrecurrencetype rule = m_text.isEmpty() ? empty() : icalrecurrencetype_from_string(m_text.constData());
    // Parsing sets its own skip, so the saved one has to go in afterwards.
    rule.skip = m_skip;
    return rule;
}

icaltimetype untilValue(Date instant, const CivilTime &start)
{
    if (start.isDate)
        return CivilTime::at(instant, CivilZone::floating(), true).toIcal();
    if (start.zone.kind() == CivilZone::Kind::Floating)
        return CivilTime::at(instant, CivilZone::floating(), false).toIcal();
    // RFC 5545 wants UNTIL in UTC when the start is in UTC or tied to a zone.
    return CivilTime::at(instant, CivilZone::utc(), false).toIcal();
}

// Example with `followZone`: UNTIL 20240110T225959Z for a start in Berlin is 23:59:59 on 10
// January there. When the start moves to New York, that wall clock is kept and read in the new
// zone, which gives 20240111T045959Z.
icaltimetype reformedUntil(const icaltimetype &until, const CivilZone &was, const CivilTime &start, bool followZone)
{
    const bool utc = icaltime_is_utc(until);
    const bool zoneMoved = followZone && utc && !start.isDate && was.kind() != CivilZone::Kind::Floating
                           && was.kind() != CivilZone::Kind::Utc && start.zone.kind() != CivilZone::Kind::Floating
                           && !(was == start.zone);
    // If either side is a date, both must be. Otherwise a UTC end fits a zoned or UTC start and a
    // floating end a floating start, unless the zone moved.
    const bool inForm = start.isDate || until.is_date ? start.isDate == (until.is_date != 0)
                                                      : utc == (start.zone.kind() != CivilZone::Kind::Floating) && !zoneMoved;
    if (icaltime_is_null_time(until) || inForm)
        return until;
    CivilTime wall = CivilTime::fromIcal(until, utc ? CivilZone::utc() : was);
    if (wall.isDate) {
        wall.isDate = false;
        // The last second of the day keeps occurrences at any hour of that day inside the
        // inclusive end.
        wall.time = QTime(23, 59, 59);
    } else {
        wall = CivilTime::at(wall.instant(), was, false);
    }
    // Swapping the zone without converting is what keeps the wall clock. An all-day start takes
    // the floating zone because untilValue reads the date there, so the day can't slip.
    wall.zone = start.isDate ? CivilZone::floating() : start.zone;
    return untilValue(wall.instant(), start);
}

RecurrenceRule read(icalproperty *property, const CivilTime &start)
{
    const icalrecurrencetype rule = icalproperty_get_rrule(property);
    RecurrenceRule result;
    if (rule.rscale && *rule.rscale)
        result.calendarIdentifier = QString::fromUtf8(rule.rscale).toLower();
    result.frequency = frequencyOf(rule.freq);
    result.interval = rule.interval > 0 ? rule.interval : 1;
    // libical fills in Monday when a rule has no WKST, so the parsed value can't tell whether one
    // was written; the text can.
    if (ical::valueText(property).contains(QLatin1String("WKST="), Qt::CaseInsensitive))
        result.firstDayOfTheWeek = int(rule.week_start);
    result.daysOfTheWeek = readDays(rule);
    result.daysOfTheMonth = readList(rule.by_month_day);
    result.daysOfTheYear = readList(rule.by_year_day);
    result.weeksOfTheYear = readList(rule.by_week_no);
    result.monthsOfTheYear = readList(rule.by_month, &monthOf);
    result.setPositions = readList(rule.by_set_pos);
    // COUNT wins over UNTIL; with neither, `end` stays unset and the rule is endless.
    if (rule.count > 0) {
        result.end = RecurrenceEnd::byCount(rule.count);
    } else if (!icaltime_is_null_time(rule.until)) {
        const CivilZone zone = icaltime_is_utc(rule.until) ? CivilZone::utc() : start.zone;
        result.end = RecurrenceEnd::byDate(CivilTime::fromIcal(rule.until, zone).instant());
    }
    return result;
}

void write(icalrecurrencetype &rule, const RecurrenceRule *current, const RecurrenceRule &wanted, const CivilTime &start)
{
    // Comparing with `current` leaves untouched fields exactly as the file had them, such as leap
    // months in by_month or the form of an UNTIL.
    const auto changes = [current, &wanted](auto RecurrenceRule::*field) { return !current || current->*field != wanted.*field; };
    if (changes(&RecurrenceRule::frequency))
        rule.freq = icalFrequencyOf(wanted.frequency);
    if (changes(&RecurrenceRule::interval))
        rule.interval = short(qMax(1, wanted.interval));
    if (changes(&RecurrenceRule::firstDayOfTheWeek))
        rule.week_start = wanted.firstDayOfTheWeek == 0 ? ICAL_MONDAY_WEEKDAY : icalrecurrencetype_weekday(wanted.firstDayOfTheWeek);
    if (changes(&RecurrenceRule::daysOfTheWeek))
        writeDays(rule, wanted.daysOfTheWeek);
    if (changes(&RecurrenceRule::daysOfTheMonth))
        writeList(rule.by_month_day, wanted.daysOfTheMonth);
    if (changes(&RecurrenceRule::daysOfTheYear))
        writeList(rule.by_year_day, wanted.daysOfTheYear);
    if (changes(&RecurrenceRule::weeksOfTheYear))
        writeList(rule.by_week_no, wanted.weeksOfTheYear);
    if (changes(&RecurrenceRule::monthsOfTheYear))
        writeList(rule.by_month, wanted.monthsOfTheYear);
    if (changes(&RecurrenceRule::setPositions))
        writeList(rule.by_set_pos, wanted.setPositions);
    if (changes(&RecurrenceRule::end)) {
        // COUNT and UNTIL exclude each other, so both are cleared before one is set. Without a
        // wanted end, or with a count of 0, the rule becomes endless.
        rule.count = 0;
        rule.until = icaltime_null_time();
        if (wanted.end && wanted.end->endDate)
            rule.until = untilValue(*wanted.end->endDate, start);
        else if (wanted.end && wanted.end->occurrenceCount > 0)
            rule.count = wanted.end->occurrenceCount;
    }
}

} // namespace talvor::RuleCodec

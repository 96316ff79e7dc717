/*
 * Reads days, times of day, offsets from now and time ranges out of a text and turns them into
 * dates. Parsing a single time tries an offset first, then a named day together with the first
 * time rule that matches, and last the general date detector. Scheduling builds on that result,
 * adds a range, and moves both to the next day when the time has passed and no day was named. Rule
 * order matters throughout, since an earlier match stops the later, looser rules from reading the
 * same digits.
 */
#include "capture/rules/CaptureParser.h"

#include "capture/rules/CountRanges.h"
#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"
#include "text/Patterns.h"
#include "core/CheckedConversion.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

namespace patterns = phrase_patterns;

// The hour given to a text that names a day but no usable time; such a result is marked as having
// no time.
constexpr int dayOnlyHour = 9;

// Numbers that belong to a written date ("10.03.2025", "2024-05-10") are no clock time: a
// match may not touch a digit, nor a dot, slash or dash that joins it to another number.
const QString notAfterDatePart = u"(?<!\\d[./\\-])"_s;
const QString notBeforeDatePart = u"(?![./]\\d)"_s;

// An optional group that did not match arrives as an empty string and reads as 0, so "from 9 to
// 11" gets minute 0 at both ends.
int decimalOrZero(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

// Keeps "not a number" apart from 0, which lets rangeHourValue go on to its word table.
std::optional<int> decimal(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Twelve is the special case: "12 am" gives 0 and "12 pm" stays 12. Dots are removed first, so
// "p.m." equals "pm". Words other than those for afternoon and evening take the morning path, and
// an hour above 12 is left as it is.
int withMeridiem(int hour, const QString &meridiem)
{
    const QString m = lowercased(meridiem).remove(u'.');
    if (m.isEmpty())
        return hour;
    if (m == u"pm" || m == u"вечера" || m == u"дня")
        return hour < 12 ? hour + 12 : hour;
    return hour == 12 ? 0 : hour;
}

// A whole hour from words or digits; none when the count does not fit.
std::optional<int> spokenHour(const QString &text)
{
    const std::optional<qint64> hour = CaptureParser::hourNumber(text);
    if (!hour || *hour > 1000 || *hour < -1000)
        return std::nullopt;
    return int(*hour);
}

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// What the first time rule that matches read: a time of day, or an hour or minute that no
// clock shows ("25:00", "10:75", "в 99"), which names no time at all.
struct NamedTime {
    std::optional<ClockTime> time;
    bool impossible = false;
};

// Marks an out-of-range value as impossible instead of correcting it, so parseDateTime can tell a
// bad time from a text without one.
NamedTime readTime(int hour, int minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return {std::nullopt, true};
    return {ClockTime{hour, minute}, false};
}

// A meridiem written after a clock time, glued or spaced ("6:30pm", "7.30 p.m.", "5:30 утра"),
// that no letter continues.
const QString clockMeridiem = u"(?:\\s*(a\\.?m\\.?|p\\.?m\\.?|утра|ночи|вечера|дня)(?![\\p{L}]))?"_s;

// The first rule that matches decides, even when its time is impossible or its number cannot be
// read. An empty result means that no time was read.
NamedTime namedTime(const QString &working)
{
    // A clock time: the hour as written, "3:30" is 03:30.
    if (const std::optional<QStringList> g = firstMatch(
            notAfterDatePart + u"\\b(\\d{1,2})[:.：](\\d{2})(?!\\d)"_s + notBeforeDatePart + clockMeridiem, working)) {
        // The first check sees the hour as written, before the meridiem is added: "6:30pm" passes
        // with 6 and becomes 18:30.
        const int hour = decimalOrZero((*g)[1]);
        const int minute = decimalOrZero((*g)[2]);
        if (hour > 23 || minute > 59)
            return {std::nullopt, true};
        return readTime(withMeridiem(hour, (*g)[3]), minute);
    }

    // The lookaheads after 時 and 时 leave out lengths such as "2時間". The hour is taken as written,
    // and parseDateTime later applies words like 午後: "午後3時半" reads here as 3:30 and ends as 15:30.
    if (const std::optional<QStringList> g = !patterns::holdsCjk(working) ? std::nullopt : firstMatch(
            u"([0-9一二两兩三四五六七八九十]{1,3})(?:時(?!間)|时(?!间)|点|點)(?:([0-9一二三四五六七八九十]{1,3})分?)?", working)) {
        const std::optional<double> hour = CaptureParser::numberValue((*g)[1]);
        const std::optional<qint64> wholeHour = hour ? truncatedInteger(*hour) : std::nullopt;
        if (!wholeHour)
            return {};
        const std::optional<double> minute = (*g)[2].isEmpty() ? std::nullopt : CaptureParser::numberValue((*g)[2]);
        // The clamp makes the value fit an int yet leaves it outside the clock, at -1 or 60, so
        // readTime still rejects it. The hour below is held to -1 and 24 for the same reason.
        int minutes = int(std::clamp<qint64>(minute ? truncatedInteger(*minute).value_or(0) : 0, -1, 60));
        // 半 means half past and counts only when no minutes were written.
        if ((*g)[2].isEmpty() && working.contains(u'半') && patternMatches(u"(?:時|时|点|點)半", working))
            minutes = 30;
        return readTime(int(std::clamp<qint64>(*wholeHour, -1, 24)), minutes);
    }

    // A spoken hour with its meridiem; the digits may not be the minutes of a clock time.
    if (const std::optional<QStringList> g = !patterns::holdsAny(working, patterns::meridiemMarks) ? std::nullopt :
            firstMatch(u"\\b(?:в|во|к|at|um|a\\s+las?)?\\s*(?<![\\d:.：])"_s + patterns::clockHour +
                           u"\\s*(?:час\\w*|uhr)?\\s*"_s + patterns::meridiem + u"\\b"_s,
                       working)) {
        const std::optional<int> hour = spokenHour((*g)[1]);
        if (!hour)
            return {};
        return readTime(withMeridiem(*hour, (*g)[2]), 0);
    }

    // In Russian "час" alone means one o'clock. "в час" without a part of the day is taken as
    // 13:00, and "в час ночи" as 1:00.
    std::optional<QStringList> one =
        firstMatch(u"\\b(?:в|во|к)\\s*час(?:у)?\\b\\s*(a\\.?m\\.?|p\\.?m\\.?|утра|ночи|вечера|дня)?", working);
    // Without a preposition the word could just mean an hour, so this form requires a part of the
    // day.
    if (!one)
        one = firstMatch(u"\\bчас(?:у)?\\s+(a\\.?m\\.?|p\\.?m\\.?|утра|ночи|вечера|дня)\\b", working);
    if (one) {
        const QString m = (*one)[1].isEmpty() ? u"дня"_s : lowercased((*one)[1]).remove(u'.');
        return readTime(m == u"pm" || m == u"вечера" || m == u"дня" ? 13 : 1, 0);
    }

    std::optional<QStringList> bare = firstMatch(u"\\b(?:в|во|к|at|um|a\\s+las?)\\s*"_s + patterns::clockHour +
                                                     notBeforeDatePart + u"(?:\\s*(?:час\\w*|uhr))?\\b"_s,
                                                 working);
    if (!bare)
        bare = firstMatch(u"\\b"_s + patterns::clockHour + u"\\s*час\\w*\\b"_s,
                          working);
    if (bare) {
        const std::optional<int> hour = spokenHour((*bare)[1]);
        if (!hour)
            return {};
        // A bare hour from 1 to 7 is taken as afternoon: "at 5" is 17:00 and "at 8" is 8:00.
        // withPartOfDay can still turn this round, so "утром в 5" goes from 17 back to 5.
        return readTime(*hour >= 1 && *hour <= 7 ? *hour + 12 : *hour, 0);
    }

    // Parts of the day as words: "afternoon" holds no "noon".
    static const QList<std::pair<QString, int>> partsOfDay{
        {u"\\b(?:полдень|noon)\\b"_s, 12},
        {u"\\b(?:полночь|midnight)\\b"_s, 0},
        {u"\\b(?:утром|morning)\\b"_s, 9},
        {u"\\b(?:вечером|evening|tonight)\\b"_s, 19},
        {u"\\b(?:днём|днем|afternoon)\\b"_s, 14},
    };
    // The list order decides when a text names two parts of the day.
    for (const auto &part : partsOfDay) {
        if (patternMatches(part.first, working, PatternCase::Sensitive))
            return readTime(part.second, 0);
    }
    return {};
}

// Whether the 12-hour reading is corrected by a part of the day named beside the hour
// ("tonight at 8", "сегодня вечером в 8", "утром в 5").
int withPartOfDay(int hour, const QString &working)
{
    // Morning words are tested first and win if both kinds occur. Taking off 12 undoes the
    // afternoon guess made for a bare hour, and "tonight at 8" goes from 8 to 20.
    if (patternMatches(u"\\b(?:morning|morgens|vormittags|утром)\\b|de la mañana|午前|上午|早上", working))
        return hour > 11 ? hour - 12 : hour;
    if (patternMatches(
            u"\\b(?:afternoon|evening|tonight|nachmittags|abends|вечером)\\b|de la tarde|de la noche|午後|下午|晚上",
            working))
        return hour < 12 ? hour + 12 : hour;
    return hour;
}

// Floor rounds down on both sides of the reference date, where a cast to an integer would round
// earlier dates up.
Date wholeMinute(Date date)
{
    return Date(std::floor(date.secondsSinceReference() / 60) * 60);
}

// An offset from now in hours or minutes: "in 2 hours", "через 15 минут", "через полчаса".
std::optional<double> offsetSeconds(QStringView text)
{
    // Both marks must be present before the costlier pattern runs.
    if (!patterns::holdsAny(text, patterns::offsetMarks) || !patterns::holdsAny(text, patterns::durationUnitMarks))
        return std::nullopt;
    const std::optional<QStringList> g = firstMatch(patterns::offsetFromNow(), text);
    if (!g)
        return std::nullopt;
    // Group 1 holds a counted length. Without it, group 2 holds a lone unit: a minute word gives
    // 60 seconds and anything else an hour, so "через час" is 3600.
    if (!(*g)[1].isEmpty())
        return CaptureParser::durationSeconds((*g)[1]);
    return (*g)[2].startsWith(u'м') || (*g)[2].endsWith(u"minute") ? 60 : 3600;
}

} // namespace

// The result holds the date, whether a time was read and whether a day was named. An offset sets
// both flags, which keeps schedule from moving it by a day.
DateAndTime CaptureParser::parseDateTime(QStringView text, Date now) const
{
    // To the minute: "in 15 minutes" at 14:20:40 is 14:35.
    if (const std::optional<double> offset = offsetSeconds(text))
        return {wholeMinute(now.addingSeconds(*offset)), true, true};
    const Date today = m_calendar.startOfDay(now);
    const std::optional<Date> foundDay = parseDay(text, now);
    const Date day = foundDay.value_or(today);
    // Counts of days, weeks and months ahead, for a length or between repeats ("через 3 дня",
    // "на 3 дня", "каждые 3 дня") are no time of day, though "3 дня" alone is 15:00.
    const QString working = replacingMatches(u"(?:через|in|на|кажд\\w+|every)\\s+"_s + phrase_patterns::relativeCount +
                                                 u"\\s*(?:дн\\w*|days?|недел\\w*|weeks?|месяц\\w*|months?)"_s,
                                             text, u" ");
    // Only the time rules read the shortened text; parseDay and the detector get the full one, so
    // a count of days can still name the day.
    const NamedTime named = namedTime(working);
    // The detector is asked only when parseDay found no day. It supplies just the day, while hour
    // and minute come from the time rules.
    if (const std::optional<ClockTime> time = named.time) {
        const int hour = std::clamp(withPartOfDay(time->hour, working), 0, 23);
        // A date written in digits ("20.03.2025 в 15:00") is the day of the time.
        const std::optional<Date> detected = foundDay ? std::nullopt : m_detector.firstDate(text, now);
        return {atTime(detected ? m_calendar.startOfDay(*detected) : day, hour, time->minute), true,
                foundDay || detected};
    }
    // Comes before the check for an impossible time, so a named day with "25:00" still yields that
    // day at 9:00, marked as having no time.
    if (foundDay)
        return {atTime(day, dayOnlyHour, 0), false, true};
    // Stops here so that the detector cannot read some other date out of the same impossible time.
    if (named.impossible)
        return {std::nullopt, false, false};
    if (const std::optional<Date> detected = m_detector.firstDate(text, now))
        return {detected, true, true};
    return {std::nullopt, false, false};
}

// At 18:00, "at 5" means 17:00, which has passed; if no day was named, it moves to 17:00 tomorrow.
// A named day is kept even when it lies in the past.
ScheduledTime CaptureParser::schedule(QStringView text, Date now) const
{
    ScheduledTime found;
    const DateAndTime dated = parseDateTime(text, now);
    found.date = dated.date;
    found.hasTime = dated.hasTime;
    const Date day = m_calendar.startOfDay(dated.date.value_or(now));
    found.range = parseTimeRange(text, day);
    // Comparing with the start of the current minute keeps "14:20" on today when it is entered at
    // 14:20:40.
    const Date thisMinute = wholeMinute(now);
    // When there is a range, its start alone decides, whatever the single time says.
    const bool passed = found.range ? found.range->start < thisMinute
                                    : dated.hasTime && dated.date && *dated.date < thisMinute;
    if (dated.dayNamed || !passed)
        return found;
    const Date nextDay = addingDays(day, 1).value_or(day);
    if (dated.date) {
        // The clock time is set anew on the next day instead of adding 24 hours, so the hour stays
        // the same across a daylight saving change.
        const CivilComponents clock = m_calendar.components(*dated.date);
        found.date = atTime(nextDay, clock.hour, clock.minute).value_or(nextDay);
    }
    found.range = parseTimeRange(text, nextDay);
    return found;
}

// Without a meridiem, whole hours from 1 to 7 are taken as afternoon, so "from 2 to 4" is 14:00 to
// 16:00. Written minutes turn this off: "2:00" stays 2.
int CaptureParser::rangeHour(int hour, bool hasMinutes, QStringView meridiem)
{
    const QString m = lowercased(meridiem);
    if (m == u"pm")
        return hour < 12 ? hour + 12 : hour;
    if (m == u"am")
        return hour == 12 ? 0 : hour;
    return hour >= 1 && hour <= 7 && !hasMinutes ? hour + 12 : hour;
}

std::optional<int> CaptureParser::rangeHourValue(QStringView text)
{
    if (const std::optional<int> digits = decimal(text.toString()))
        return digits;
    // Prefixes cover the Russian case endings. Order matters: "двенадцати" also starts with "две",
    // so 12 has to be tested before 2.
    static const QList<std::pair<QString, int>> prefixes{
        {u"двенадцат"_s, 12}, {u"одиннадцат"_s, 11}, {u"десят"_s, 10}, {u"девят"_s, 9}, {u"восьм"_s, 8},
        {u"восем"_s, 8},      {u"сем"_s, 7},         {u"шест"_s, 6},   {u"пят"_s, 5},   {u"четыр"_s, 4},
        {u"трёх"_s, 3},       {u"трех"_s, 3},        {u"три"_s, 3},    {u"двух"_s, 2},  {u"две"_s, 2},
        {u"два"_s, 2},        {u"одн"_s, 1}};
    const QString lower = lowercased(text);
    for (const auto &entry : prefixes) {
        if (lower.startsWith(entry.first))
            return entry.second;
    }
    return std::nullopt;
}

// Expects hour, minutes and meridiem of the start in groups 1 to 3 and those of the end in 4 to 6.
// A pattern whose matches are passed here has to keep this layout.
std::optional<TimeRange> CaptureParser::timeRange(const QStringList &groups, Date day) const
{
    if (groups.size() < 7)
        return std::nullopt;
    const std::optional<int> startValue = rangeHourValue(groups[1]);
    const std::optional<int> endValue = rangeHourValue(groups[4]);
    if (!startValue || !endValue)
        return std::nullopt;
    // An hour or minute that no clock shows makes no range ("с 25 до 27", "10:75-11").
    const auto impossible = [](int value, const QString &minutes) {
        return value < 0 || value > 23 || decimalOrZero(minutes) > 59;
    };
    if (impossible(*startValue, groups[2]) || impossible(*endValue, groups[5]))
        return std::nullopt;
    // A meridiem written only at the end also covers the start: "2-4 pm" is 14:00 to 16:00.
    const QString startMeridiem = groups[3].isEmpty() ? groups[6] : groups[3];
    const auto point = [&](int value, const QString &minutes, const QString &meridiem) {
        const int hour = std::clamp(rangeHour(value, !minutes.isEmpty(), meridiem), 0, 23);
        return atTime(day, hour, std::clamp(decimalOrZero(minutes), 0, 59)).value_or(day);
    };
    const Date start = point(*startValue, groups[2], startMeridiem);
    Date end = point(*endValue, groups[5], groups[6]);
    // The end has to lie after the start. "from 10 to 9" has no such end on that day and becomes
    // 10:00 to 11:00.
    if (end <= start)
        end = start.addingSeconds(3600);
    return TimeRange{start, end};
}

std::optional<TimeRange> CaptureParser::parseTimeRange(QStringView text, Date day) const
{
    namespace patterns = phrase_patterns;
    // Adds two groups, minutes and meridiem, so patterns::rangeHour has to bring exactly one for
    // timeRange to find its six.
    const QString hourAndMinutes = u"(?:[:.](\\d{2}))?\\s*(?:час\\w*|uhr)?\\s*(am|pm)?"_s;
    // Once a worded range matches, its result is final: if timeRange rejects the hours, the forms
    // below are not tried.
    if (const std::optional<QStringList> words =
            firstMatch(u"(?:с|со|from|von|de|desde)\\s+"_s + patterns::rangeHour + hourAndMinutes +
                           u"\\s*(?:до|по|to|till|until|bis|a|hasta)\\s+"_s + patterns::rangeHour + hourAndMinutes,
                       text))
        return timeRange(*words, day);

    // This pattern has four groups and no meridiem, so it does not go through timeRange. Hours
    // stay as written, without the afternoon guess of rangeHour: "2時から4時" is 2:00 to 4:00.
    if (const std::optional<QStringList> cjk = !patterns::holdsCjk(text) ? std::nullopt : firstMatch(
            u"(\\d{1,2})(?:時|时|点|點)(?:(\\d{1,2})分?)?\\s*(?:から|到|至)\\s*(\\d{1,2})(?:時|时|点|點)(?:(\\d{1,2})分?)?(?:まで)?",
            text)) {
        const std::optional<int> startHour = decimal((*cjk)[1]);
        const std::optional<int> endHour = decimal((*cjk)[3]);
        if (!startHour || !endHour || *startHour > 23 || *endHour > 23 || decimalOrZero((*cjk)[2]) > 59 ||
            decimalOrZero((*cjk)[4]) > 59)
            return std::nullopt;
        const auto point = [&](int hour, const QString &minutes) {
            return atTime(day, std::min(hour, 23), std::min(decimalOrZero(minutes), 59)).value_or(day);
        };
        const Date start = point(*startHour, (*cjk)[2]);
        Date end = point(*endHour, (*cjk)[4]);
        if (end <= start)
            end = start.addingSeconds(3600);
        return TimeRange{start, end};
    }

    if (const std::optional<PlacedMatch> dashed =
            !patterns::holdsDash(text) ? std::nullopt : firstPlacedMatch(count_ranges::dashRange, text)) {
        // A dash can also join amounts, as in "2-3 apples". The span tells countsThings where in
        // the text the numbers stand.
        if (count_ranges::countsThings(text, dashed->span))
            return std::nullopt;
        return timeRange(dashed->groups, day);
    }
    return std::nullopt;
}

} // namespace talvor

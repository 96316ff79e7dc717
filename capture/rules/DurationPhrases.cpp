/*
 * Reads from a text how long something lasts and how often it repeats, in Russian, English,
 * German, Spanish, Chinese and Japanese. A duration is found in two steps: a pattern cuts the
 * phrase out of the text, then the phrase is turned into seconds, either as a fixed half-hour
 * wording or as hours plus minutes. A repetition is found by a series of tests in a set order,
 * counted intervals first and plain daily wording last, and the first test that matches decides.
 */
#include "capture/rules/CaptureParser.h"

#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"
#include "text/Patterns.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

namespace patterns = phrase_patterns;

constexpr qint64 daysPerWeek = 7;
// Longer lengths are no item's length but a number that ran away ("на 99999999999999999999
// минут"); no calendar could place the end.
constexpr double longestDurationSeconds = 100.0 * 366 * 86400;

// The fixed phrases below are lower case and are compared literally, so text has to pass through
// here first. Running it twice changes nothing more, which lets duration hand its result to
// durationSeconds.
QString normalized(QStringView text)
{
    return lowercased(text).replace(u',', u'.');
}

// Every N days, or N weeks as days: N of 1 is every day or every week; a count below 1, or
// one whose days do not fit a rule's interval, names no repetition.
CaptureDraft::Recurrence everyN(const QString &count, bool weeks)
{
    const std::optional<qint64> n = CaptureParser::hourNumber(count);
    if (!n || *n < 1)
        return CaptureDraft::Recurrence::none();
    if (*n == 1)
        return weeks ? CaptureDraft::Recurrence::weekly() : CaptureDraft::Recurrence::daily();
    // The week limit is divided down instead of multiplying the count up, so the check itself
    // cannot overflow: 2147483647 / 7 allows 306783378 weeks, which is 2147483646 days.
    const qint64 limit = std::numeric_limits<int>::max();
    if (*n > (weeks ? limit / daysPerWeek : limit))
        return CaptureDraft::Recurrence::none();
    return CaptureDraft::Recurrence::everyNDays(weeks ? *n * daysPerWeek : *n);
}

// The seconds given by the first number that stands directly before the unit. A missing unit or an
// unreadable number gives 0, so the caller can add hours and minutes without checking each. The
// number token has no capture groups of its own, which keeps the number in group 1.
double unitSeconds(const QString &phrase, const QString &unit, double seconds)
{
    const std::optional<QStringList> g = firstMatch(u"("_s + patterns::numberToken() + u")\\s*"_s + unit, phrase);
    if (!g)
        return 0;
    return CaptureParser::numberValue((*g)[1]).value_or(0) * seconds;
}

} // namespace

std::optional<double> CaptureParser::duration(QStringView text)
{
    const QString t = normalized(text);
    // A lead-in word is required here: "for 2 hours" yields "2 hours" in group 1, while a bare "2
    // hours" is not taken as a length.
    std::optional<QStringList> g = firstMatch(patterns::durationLeadIn + u"("_s + patterns::durationPattern() + u")"_s, t);
    // Chinese and Japanese durations are accepted without a lead-in, because their unit words
    // already differ from clock times.
    if (!g && patterns::holdsAny(t, patterns::cjkDurationMarks))
        g = firstMatch(u"("_s + patterns::cjkDurationPattern() + u")"_s, t);
    if (!g)
        return std::nullopt;
    return durationSeconds(g->at(1));
}

std::optional<double> CaptureParser::durationSeconds(QStringView phrase)
{
    const QString p = normalized(phrase);
    // These must be tested before the half hours: "一个半小时" (an hour and a half) contains "半小时"
    // (half an hour) and would otherwise give 1800.
    if (containsAny(p, {u"полтора час", u"one and a half hour", u"una hora y media", u"eineinhalb stunde",
                        u"anderthalb stunde", u"一个半小时", u"一個半小時", u"1時間半"}))
        return 5400;
    // Tested before the sum below, which would find "an hour" inside "half an hour" and give 3600.
    if (containsAny(p, {u"полчаса", u"half an hour", u"half a hour", u"media hora", u"halbe stunde", u"半小时",
                        u"半小時", u"半个小时", u"半個小時", u"半時間", u"eine halbe stunde"}))
        return 1800;
    // "2 часа 30 минут" gives 2 * 3600 + 30 * 60 = 9000, and "1,5 часа" gives 5400.
    const double total =
        unitSeconds(p, u"(?:час\\w*|ч\\.?|hours?|hrs?|hr\\.?|horas?|stunden?|stunde|小时|小時|時間)"_s, 3600) +
        unitSeconds(p, u"(?:минут\\w*|мин\\.?|minutes?|mins?|min\\.?|minutos?|minuten?|分钟|分鐘|分(?:間)?)"_s, 60);
    // A total of 0 means that neither unit was found with a number.
    if (total > 0 && total <= longestDurationSeconds)
        return total;
    return std::nullopt;
}

CaptureDraft::Recurrence CaptureParser::recurrence(QStringView text)
{
    using Recurrence = CaptureDraft::Recurrence;
    const QString t = lowercased(text);
    if (const std::optional<QStringList> g = firstMatch(
            u"(?:кажд\\w+|every|alle|cada)\\s+(\\d+|одну|один|два|две|три|четыре|пять|шесть|семь|one|two|three|four|five|six|seven|ein|eine|zwei|drei|vier|fünf|fuenf|sechs|sieben|un|una|dos|tres|cuatro|cinco|seis|siete)\\s*(дн|day|недел|week|tag|woche|día|dia|semana)",
            t)) {
        // The unit is a stem, so its beginning tells weeks from days: "every 2 weeks" becomes 14
        // days, "каждые 3 дня" 3 days.
        const QString unit = lowercased((*g)[2]);
        return everyN((*g)[1], unit.startsWith(u"недел") || unit.startsWith(u"week") || unit.startsWith(u"woche") ||
                                   unit.startsWith(u"semana"));
    }
    // The marker stands after the count in Japanese ("3日ごと") and before it in Chinese ("每2周"), so
    // the pattern leaves it optional. Testing for it beforehand keeps a plain "3日" from becoming a
    // repetition.
    if (const std::optional<QStringList> g = !t.contains(u"ごと") && !t.contains(u"每") ? std::nullopt :
            firstMatch(u"(\\d+)\\s*(日|週間|週|天|周)\\s*(?:ごと|每)?", t)) {
        const QString &unit = (*g)[2];
        return everyN((*g)[1], unit == u"週間" || unit == u"週" || unit == u"周");
    }
    if (containsAny(t, {u"ежемесячн", u"каждый месяц", u"every month", u"monthly", u"jeden monat", u"monatlich",
                        u"cada mes", u"mensualmente", u"毎月", u"每月"}))
        return Recurrence::monthly();
    if (containsAny(t, {u"еженедельн", u"каждую неделю", u"every week", u"weekly", u"jede woche", u"wöchentlich",
                        u"woechentlich", u"cada semana", u"semanalmente", u"毎週", u"每周", u"每週"}))
        return Recurrence::weekly();
    static const QStringList repeatingWeekdays{
        u"по\\s+(понедельник|вторник|сред|четверг|пятниц|суббот|воскрес)"_s,
        u"кажд\\w+\\s+(понедельник|вторник|сред|четверг|пятниц|суббот|воскрес)"_s,
        u"every\\s+(monday|tuesday|wednesday|thursday|friday|saturday|sunday)"_s,
        // An English weekday in the plural is every such day ("on fridays", "mondays yoga").
        u"\\b(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)s\\b"_s,
        u"jeden\\s+(montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag)"_s,
        u"cada\\s+(lunes|martes|miércoles|miercoles|jueves|viernes|sábado|sabado|domingo)"_s,
        u"毎週?(?:月|火|水|木|金|土|日)曜日"_s,
        // "每周一" is every Monday; "每天" and "每日" are every day, read below.
        u"每(?:周|週)[一二三四五六日天]"_s,
    };
    // A named weekday gives a weekly repetition without the day itself, which the result does not
    // carry.
    for (const QString &pattern : repeatingWeekdays) {
        if (patternMatches(pattern, t))
            return Recurrence::weekly();
    }
    if (containsAny(t, {u"ежедневн", u"каждый день", u"every day"}) || patternMatches(u"\\bdaily\\b", t) ||
        containsAny(t, {u"jeden tag", u"täglich", u"taeglich", u"cada día", u"cada dia", u"diariamente", u"毎日",
                        u"每天", u"每日"}))
        return Recurrence::daily();
    return Recurrence::none();
}

} // namespace talvor

/*
 * Decides whether a query asks to look at a day or week, and turns it into a period of time.
 * summaryPeriod and dateOnlyPeriod apply different tests to the trimmed, lowercased query, then
 * both pass it to weekOrDayPeriod, which returns a week from Monday or the single day found by
 * queryDate. An empty query gives no period.
 */
#include "capture/rules/CaptureParser.h"

#include "text/CaptureText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

bool isAgendaQuestion(QStringView query)
{
    return containsAny(query, {u"что у меня", u"что сегодня", u"что завтра", u"что по плану", u"какие планы",
                               u"план на", u"планы на", u"расписание", u"повестка", u"сводк", u"что в", u"what's my",
                               u"whats my", u"what do i have", u"my day", u"my week", u"agenda", u"schedule"});
}

bool asksToCreate(QStringView query)
{
    const QStringList &cues = CaptureParser::captureCueWords();
    return std::any_of(cues.begin(), cues.end(), [query](const QString &cue) { return query.contains(cue); });
}

} // namespace

bool CaptureParser::containsDate(QStringView text, Date now) const
{
    return relativeDayOffset(text) || weekdayNumber(text) || parseExplicitDate(text, now, false) ||
           m_detector.firstDate(text, now);
}

Date CaptureParser::queryDate(QStringView text, Date now) const
{
    if (const std::optional<Date> ahead = parseRelativeOffset(text, now))
        return *ahead;
    if (const std::optional<int> offset = relativeDayOffset(text))
        return m_calendar.addingDays(now, *offset).value_or(now);
    if (const std::optional<int> weekday = weekdayNumber(text))
        return nextWeekday(*weekday, now);
    if (const std::optional<Date> date = parseExplicitDate(text, now, false))
        return *date;
    // Text that names no date means now, so an agenda question such as "what's my schedule" covers
    // today.
    return m_detector.firstDate(text, now).value_or(now);
}

std::optional<Period> CaptureParser::weekOrDayPeriod(const QString &query, Date now) const
{
    const auto week = [this](Date within) {
        const Date start = mondayOfWeek(within);
        // The period runs to the start of the following Monday; fixed seconds serve only when the
        // calendar gives no day.
        return Period{start, m_calendar.addingDays(start, 7).value_or(start.addingSeconds(7 * 86400))};
    };
    // Has to come before the test below, whose "недел" also matches "на следующей неделе".
    if ((query.contains(u"след") && query.contains(u"недел")) || query.contains(u"next week"))
        return week(m_calendar.addingDays(now, 7).value_or(now));
    if (query.contains(u"недел") || query.contains(u"this week"))
        return week(now);
    const Date start = m_calendar.startOfDay(queryDate(query, now));
    return Period{start, m_calendar.addingDays(start, 1).value_or(start.addingSeconds(86400))};
}

std::optional<Period> CaptureParser::summaryPeriod(QStringView query, Date now) const
{
    const QString q = trimmedWhitespace(lowercased(query));
    if (q.isEmpty())
        return std::nullopt;
    // Without agenda wording, the query must be nothing but a date.
    if (!isAgendaQuestion(q) && !(isDateOnlyText(query) && containsDate(q, now)))
        return std::nullopt;
    return weekOrDayPeriod(q, now);
}

std::optional<Period> CaptureParser::dateOnlyPeriod(QStringView query, Date now) const
{
    const QString q = trimmedWhitespace(lowercased(query));
    // A cue word for capturing means the user wants a new entry, so the date in it is no lookup.
    if (q.isEmpty() || asksToCreate(q) || !containsDate(q, now))
        return std::nullopt;
    return weekOrDayPeriod(q, now);
}

} // namespace talvor

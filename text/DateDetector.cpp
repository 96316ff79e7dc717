/*
 * Finds the first date in a text by trying four patterns on its lower-cased form. Each match is
 * handed to a small reader that turns the captured groups into a date through the calendar. The
 * match that starts earliest wins, even if its reader finds no valid date, so the order of the
 * patterns matters only for matches with the same start.
 */
#include "text/DateDetector.h"

#include "text/CaptureText.h"
#include "text/Patterns.h"

#include <QList>

#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int noonHour = 12;

// Digits not touching other digits or a date separator followed by one.
const QString isoDate =
    u"(?<![\\d./\\-])(\\d{4})-(\\d{1,2})-(\\d{1,2})(?!\\d|[./\\-]\\d)(?:(?:\\s+|t)(?:в\\s+|at\\s+)?(\\d{1,2}):(\\d{2})(?!\\d))?"_s;
// The guards at both ends reject longer dotted numbers: "1.20.03.2025" matches nowhere. A
// malformed time such as "14:305" is left out of the match, and the date then counts as having
// none.
const QString dayFirstDate =
    u"(?<![\\d./\\-])(\\d{1,2})[./](\\d{1,2})[./](\\d{4}|\\d{2})(?!\\d|[./\\-]\\d)(?:\\s+(?:в\\s+|at\\s+)?(\\d{1,2}):(\\d{2})(?!\\d))?"_s;
// Nine digits at most keep the number within an int.
const QString countAhead =
    u"\\b(?:in|через)\\s+(?:(\\d{1,9}|a|an|one|two|three|four|five|six|seven|eight|nine|ten|одну|один|два|две|три|четыре|пять|шесть|семь|восемь|девять|десять)\\s*)?"
    "(days?|weeks?|months?|день|дня|дней|недел[юиь]|месяц(?:а|ев)?)(?![\\p{L}\\p{N}])"_s;
// The English unit lands in group 1 and the Russian one in group 2; the other group stays empty.
const QString nextPeriod =
    u"\\bnext\\s+(week|month)\\b|\\b(?:на|в)\\s+следующ\\w+\\s+(недел\\w*|месяц\\w*)"_s;

// No number means one, as in "через месяц". A word added to countAhead needs an entry here too, or
// it also counts as 1.
int countValue(const QString &word)
{
    static const QList<std::pair<QString, int>> words{
        {u"a"_s, 1},     {u"an"_s, 1},     {u"one"_s, 1},    {u"two"_s, 2},      {u"three"_s, 3},
        {u"four"_s, 4},  {u"five"_s, 5},   {u"six"_s, 6},    {u"seven"_s, 7},    {u"eight"_s, 8},
        {u"nine"_s, 9},  {u"ten"_s, 10},   {u"одну"_s, 1},   {u"один"_s, 1},     {u"два"_s, 2},
        {u"две"_s, 2},   {u"три"_s, 3},    {u"четыре"_s, 4}, {u"пять"_s, 5},     {u"шесть"_s, 6},
        {u"семь"_s, 7},  {u"восемь"_s, 8}, {u"девять"_s, 9}, {u"десять"_s, 10}};
    if (word.isEmpty())
        return 1;
    bool ok = false;
    const int number = word.toInt(&ok);
    if (ok)
        return number;
    for (const auto &entry : words) {
        if (entry.first == word)
            return entry.second;
    }
    return 1;
}

struct Found {
    // The largest value stands for no match yet, so a first match is earlier.
    qsizetype start = std::numeric_limits<qsizetype>::max();
    std::optional<Date> date;
};

} // namespace

DateDetector::DateDetector(CivilCalendar calendar) : m_calendar(std::move(calendar)) {}

std::optional<Date> DateDetector::firstDate(QStringView text, Date now) const
{
    const QString lower = lowercased(text);
    Found best;
    const auto consider = [&best, &lower](const QString &pattern, auto read) {
        const std::optional<QList<MatchSpan>> spans = matchSpans(pattern, lower);
        // A tie keeps the pattern tried before.
        if (!spans || spans->isEmpty() || spans->first().start >= best.start)
            return;
        const QStringView found = QStringView(lower).sliced(spans->first().start,
                                                            spans->first().end - spans->first().start);
        // The spans carry no groups, so the pattern runs again on the matched piece alone.
        const std::optional<QStringList> groups = firstMatch(pattern, found);
        // A date of none still takes the place: "31.02.2025 or in 3 days" gives nothing, as the
        // later match is skipped.
        if (groups)
            best = {spans->first().start, read(*groups)};
    };
    // A written date: strict, so 31 February is no date at all.
    const auto civilDate = [this](int year, int month, int day, const QString &hour,
                                  const QString &minute) -> std::optional<Date> {
        const int h = hour.isEmpty() ? noonHour : hour.toInt();
        const int m = minute.isEmpty() ? 0 : minute.toInt();
        // A well-formed but impossible time such as "25:10" voids the date instead of falling back
        // to noon.
        if (h > 23 || m > 59)
            return std::nullopt;
        const std::optional<Date> date = m_calendar.exactDay(year, month, day);
        if (!date)
            return std::nullopt;
        return m_calendar.settingTime(*date, h, m);
    };
    consider(isoDate, [&civilDate](const QStringList &g) {
        return civilDate(g[1].toInt(), g[2].toInt(), g[3].toInt(), g[4], g[5]);
    });
    consider(dayFirstDate, [&civilDate](const QStringList &g) {
        // "20/03/25" is read as day 20, month 3, year 2000 + 25.
        const int year = g[3].size() == 2 ? 2000 + g[3].toInt() : g[3].toInt();
        return civilDate(year, g[2].toInt(), g[1].toInt(), g[4], g[5]);
    });
    consider(countAhead, [this, now](const QStringList &g) -> std::optional<Date> {
        const int count = countValue(g[1]);
        const QString &unit = g[2];
        if (unit.startsWith(u"day") || unit.startsWith(u"д"))
            return m_calendar.addingDays(now, count);
        if (unit.startsWith(u"week") || unit.startsWith(u"недел")) {
            // Multiplying by 7 would overflow an int from 306,783,379 weeks on, which nine digits
            // can reach.
            if (count > std::numeric_limits<int>::max() / 7)
                return std::nullopt;
            return m_calendar.addingDays(now, count * 7);
        }
        // Days and weeks are handled above, so the unit here is a month.
        return m_calendar.addingMonths(now, count);
    });
    consider(nextPeriod, [this, now](const QStringList &g) {
        const QString unit = g[1].isEmpty() ? g[2] : g[1];
        return unit.startsWith(u"week") || unit.startsWith(u"недел") ? m_calendar.addingDays(now, 7)
                                                                        : m_calendar.addingMonths(now, 1);
    });
    return best.date;
}

} // namespace talvor

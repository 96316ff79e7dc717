/*
 * Turns the words for a day in Russian, English, German, Spanish, Japanese and Chinese text into
 * calendar dates. parseDay drives the work: it tries the narrower readings (day words, counted
 * offsets, written dates, weekdays, week phrases, a lone month) one after another and returns the
 * first that fits. The weekday and month tables are searched through wordAt, which compares
 * letters exactly as written, so callers lowercase the text first; relativeDayOffset does that for
 * itself. Date arithmetic goes through m_calendar, and a day that cannot be formed comes back as
 * an empty optional or as a fallback day.
 */
#include "capture/rules/CaptureParser.h"

#include "capture/rules/PhrasePatterns.h"
#include "text/CaptureText.h"
#include "text/Patterns.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// One table row: text to look for in lowercase, and the weekday (1 Sunday to 7 Saturday) or month
// (1 to 12) it stands for.
struct Stem {
    QString stem;
    int value;
};

const QList<Stem> &weekdayTable()
{
    // Russian rows are stems, so one row covers the case endings ("сред" finds "среда" and
    // "среду"). Latin rows have to match as whole words, which is why plurals and unaccented
    // spellings need rows of their own. The numbers have to agree with the weekday of
    // CivilComponents, since nextWeekday compares the two directly.
    static const QList<Stem> table{
        {u"понедельник"_s, 2}, {u"вторник"_s, 3},   {u"сред"_s, 4},      {u"четверг"_s, 5},    {u"пятниц"_s, 6},
        {u"суббот"_s, 7},      {u"воскрес"_s, 1},   {u"monday"_s, 2},    {u"tuesday"_s, 3},    {u"wednesday"_s, 4},
        {u"thursday"_s, 5},    {u"friday"_s, 6},    {u"saturday"_s, 7},  {u"sunday"_s, 1},
        // English weekdays in the plural name the day as well ("on fridays", "mondays yoga").
        {u"mondays"_s, 2},     {u"tuesdays"_s, 3},  {u"wednesdays"_s, 4}, {u"thursdays"_s, 5}, {u"fridays"_s, 6},
        {u"saturdays"_s, 7},   {u"sundays"_s, 1},   {u"montag"_s, 2},
        {u"dienstag"_s, 3},    {u"mittwoch"_s, 4},  {u"donnerstag"_s, 5}, {u"freitag"_s, 6},   {u"samstag"_s, 7},
        {u"sonntag"_s, 1},     {u"lunes"_s, 2},     {u"martes"_s, 3},    {u"miércoles"_s, 4},  {u"miercoles"_s, 4},
        {u"jueves"_s, 5},      {u"viernes"_s, 6},   {u"sábado"_s, 7},    {u"sabado"_s, 7},     {u"domingo"_s, 1},
        {u"月曜日"_s, 2},      {u"火曜日"_s, 3},    {u"水曜日"_s, 4},    {u"木曜日"_s, 5},     {u"金曜日"_s, 6},
        {u"土曜日"_s, 7},      {u"日曜日"_s, 1},    {u"星期一"_s, 2},    {u"周一"_s, 2},       {u"週一"_s, 2},
        {u"星期二"_s, 3},      {u"周二"_s, 3},      {u"週二"_s, 3},      {u"星期三"_s, 4},     {u"周三"_s, 4},
        {u"週三"_s, 4},        {u"星期四"_s, 5},    {u"周四"_s, 5},      {u"週四"_s, 5},       {u"星期五"_s, 6},
        {u"周五"_s, 6},        {u"週五"_s, 6},      {u"星期六"_s, 7},    {u"周六"_s, 7},       {u"週六"_s, 7},
        {u"星期日"_s, 1},      {u"星期天"_s, 1},    {u"周日"_s, 1},      {u"週日"_s, 1},
    };
    return table;
}

const QList<Stem> &monthNameTable()
{
    // "мая" and "май" both stand here because a shared stem "ма" would match far too many words.
    // Names spelled alike in several languages, such as "april" or "august", need only one row.
    static const QList<Stem> table{
        {u"январ"_s, 1},     {u"феврал"_s, 2},    {u"март"_s, 3},       {u"апрел"_s, 4},     {u"мая"_s, 5},
        {u"май"_s, 5},       {u"июн"_s, 6},       {u"июл"_s, 7},        {u"август"_s, 8},    {u"сентябр"_s, 9},
        {u"октябр"_s, 10},   {u"ноябр"_s, 11},    {u"декабр"_s, 12},    {u"january"_s, 1},   {u"february"_s, 2},
        {u"march"_s, 3},     {u"april"_s, 4},     {u"may"_s, 5},        {u"june"_s, 6},      {u"july"_s, 7},
        {u"august"_s, 8},    {u"september"_s, 9}, {u"october"_s, 10},   {u"november"_s, 11}, {u"december"_s, 12},
        {u"januar"_s, 1},    {u"februar"_s, 2},   {u"märz"_s, 3},       {u"maerz"_s, 3},     {u"mai"_s, 5},
        {u"juni"_s, 6},      {u"juli"_s, 7},      {u"oktober"_s, 10},   {u"dezember"_s, 12}, {u"enero"_s, 1},
        {u"febrero"_s, 2},   {u"marzo"_s, 3},     {u"abril"_s, 4},      {u"mayo"_s, 5},      {u"junio"_s, 6},
        {u"julio"_s, 7},     {u"septiembre"_s, 9}, {u"setiembre"_s, 9}, {u"octubre"_s, 10},  {u"noviembre"_s, 11},
        {u"diciembre"_s, 12},
    };
    return table;
}

// Stem lets a Cyrillic entry run on into an ending; Whole forbids that. For Latin and CJK entries
// the choice changes nothing.
enum class WordMatch { Stem, Whole };

// Where a table entry stands in the text as a word. Latin and Cyrillic entries may not start
// inside another word; a Latin name, and any entry asked for whole, may not end inside one
// either ("марта" holds the stem "март", "смартфон" does not; "mai" is no month in
// "maintenance", "завтра" no day in "завтрак"). CJK entries may stand anywhere.
qsizetype wordAt(QStringView text, const QString &entry, WordMatch match = WordMatch::Stem)
{
    // The first character alone decides the script of the entry, so an entry must not be empty or
    // mix scripts.
    const char16_t first = entry.front().unicode();
    const bool cyrillic = first >= 0x0400 && first < 0x0530;
    const bool latin = first < 0x0250;
    // Chinese and Japanese put no spaces between words, so a test for word edges would reject good
    // hits.
    if (!cyrillic && !latin)
        return text.indexOf(entry);
    const bool whole = latin || match == WordMatch::Whole;
    // A hit inside another word does not end the search. In "смартфон в марте" the "март" at 1 is
    // refused because a letter stands before it, and the one at 11 is returned.
    for (qsizetype at = text.indexOf(entry); at >= 0; at = text.indexOf(entry, at + 1)) {
        const qsizetype end = at + entry.size();
        const bool startsWord = at == 0 || !text[at - 1].isLetterOrNumber();
        const bool endsWord = end == text.size() || !text[end].isLetterOrNumber();
        if (startsWord && (endsWord || !whole))
            return at;
    }
    return -1;
}

bool isNextWeek(QStringView text)
{
    // The two Russian parts are looked for separately, so the endings and the words between them
    // do not matter ("на следующей неделе", "след. неделя").
    return text.contains(u"next week") || (text.contains(u"след") && text.contains(u"недел")) ||
           containsAny(text, {u"nächste woche", u"naechste woche", u"próxima semana", u"proxima semana", u"来週",
                              u"下周", u"下週"});
}

bool isThisWeek(QStringView text)
{
    return text.contains(u"this week") || (text.contains(u"этой") && text.contains(u"недел")) ||
           containsAny(text, {u"diese woche", u"esta semana", u"今週", u"本周", u"本週"});
}

std::optional<int> asciiNumber(const QString &digits)
{
    // An empty capture group or a number too large for int leaves ok false and gives no value, so
    // an unmatched group is never read as 0.
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// The detector is built from the member m_calendar because the parameter has already been moved
// from; m_calendar therefore has to be declared before m_detector. The clock is kept as a pointer
// and must outlive the parser.
CaptureParser::CaptureParser(CivilCalendar calendar, const Clock &clock)
    : m_calendar(std::move(calendar)), m_detector(m_calendar), m_clock(&clock)
{
}

std::optional<Date> CaptureParser::atTime(Date day, int hour, int minute) const
{
    return m_calendar.settingTime(day, hour, minute);
}

std::optional<Date> CaptureParser::addingDays(Date date, qint64 days) const
{
    // The calendar call takes an int. Without this check a huge count would be cut down by the
    // cast to some unrelated number of days.
    if (days > std::numeric_limits<int>::max() || days < std::numeric_limits<int>::min())
        return std::nullopt;
    return m_calendar.addingDays(date, int(days));
}

Date CaptureParser::mondayOfWeek(Date date) const
{
    const Date day = m_calendar.startOfDay(date);
    // Days since Monday, with Sunday as 1: Monday (2 + 5) % 7 = 0, Wednesday (4 + 5) % 7 = 2,
    // Sunday (1 + 5) % 7 = 6. Sunday thus closes the week instead of opening it.
    const int sinceMonday = (int(m_calendar.components(day).weekday) + 5) % 7;
    return m_calendar.addingDays(day, -sinceMonday).value_or(day);
}

std::optional<int> CaptureParser::relativeDayOffset(QStringView text)
{
    const QString lower = lowercased(text);
    // Whole words: "завтрак" is no "завтра", "todays" no "today".
    const auto holds = [&lower](std::initializer_list<QStringView> words) {
        // The phrases for two days ahead have to be tried before those for one: "day after
        // tomorrow" holds "tomorrow" as a whole word and would otherwise give 1.
        return std::any_of(words.begin(), words.end(), [&lower](QStringView word) {
            return wordAt(lower, word.toString(), WordMatch::Whole) >= 0;
        });
    };
    // With the common typos of the day words ("tomorow", "tmrw", "завтар", "послезавтр").
    if (holds({u"послезавтра", u"послезавтр", u"послезавтар", u"day after tomorrow", u"day after tomorow",
               u"übermorgen", u"uebermorgen", u"pasado mañana", u"明後日", u"后天", u"後天"}))
        return 2;
    if (holds({u"сегодня", u"today", u"heute", u"hoy", u"今日", u"今天"}))
        return 0;
    if (holds({u"завтра", u"завтар", u"tomorrow", u"tomorow", u"tommorow", u"tommorrow", u"tomorrw", u"tmrw",
               u"明日", u"明天"}))
        return 1;
    // "mañana" and "morgen" mean both tomorrow and morning, so the morning phrases are cut out
    // first. "mañana por la mañana" still leaves one "mañana" and gives 1, while "a las 9 de la
    // mañana" leaves none and gives no day.
    const QString rest =
        replacingMatches(u"\\b(?:de|por) la mañana\\b|\\b(?:heute|am) morgen\\b", lower, u"", PatternCase::Sensitive);
    if (patternMatches(u"\\bmorgen\\b", rest) || patternMatches(u"\\bmañana\\b", rest))
        return 1;
    return std::nullopt;
}

std::optional<int> CaptureParser::weekdayNumber(QStringView text)
{
    // Table order decides, not the order in the text: "friday or monday" gives 2, because the row
    // for Monday comes first.
    for (const Stem &entry : weekdayTable()) {
        if (wordAt(text, entry.stem) >= 0)
            return entry.value;
    }
    return std::nullopt;
}

Date CaptureParser::nextWeekday(int weekday, Date now) const
{
    const Date today = m_calendar.startOfDay(now);
    // Starting at 0 lets today count: asked for Wednesday on a Wednesday, it returns today. Asked
    // for Monday on a Wednesday, it stops at i = 5. A number outside 1 to 7 matches nothing and
    // falls through to today.
    for (int i = 0; i <= 7; ++i) {
        const std::optional<Date> day = m_calendar.addingDays(today, i);
        if (day && int(m_calendar.components(*day).weekday) == weekday)
            return *day;
    }
    return today;
}

std::optional<Date> CaptureParser::weekPhraseDay(QStringView text, Date now) const
{
    // Next week means its Monday: on a Thursday, seven days on is the next Thursday, whose Monday
    // lies four days ahead. This week means today, since its Monday may already be past.
    if (isNextWeek(text))
        return mondayOfWeek(m_calendar.addingDays(now, 7).value_or(now));
    if (isThisWeek(text))
        return m_calendar.startOfDay(now);
    return std::nullopt;
}

std::optional<Date> CaptureParser::parseRelativeOffset(QStringView text, Date now) const
{
    // Group 1 is the count and group 2 the unit, which holds only while relativeCount brings
    // exactly one capture group. The CJK pattern below keeps the same two positions, so the code
    // after it serves both.
    std::optional<QStringList> groups =
        firstMatch(u"(?:через|in|in\\s+etwa|dentro\\s+de)\\s+"_s + phrase_patterns::relativeCount +
                       u"\\s*(дн|day|tag|woche|недел|week|semana|месяц|month|monat)"_s,
                   text);
    if (!groups && phrase_patterns::holdsCjk(text))
        groups = firstMatch(u"(\\d+)\\s*(日|天|週間|周|週|か月|ヶ月|个月|個月)\\s*(?:後|后)", text);
    if (!groups)
        return std::nullopt;
    const std::optional<qint64> count = hourNumber((*groups)[1]);
    if (!count)
        return std::nullopt;
    const QString unit = lowercased((*groups)[2]);
    if (unit.startsWith(u"дн") || unit.startsWith(u"day") || unit.startsWith(u"tag") || unit.startsWith(u"日") ||
        unit.startsWith(u"天"))
        return addingDays(now, *count);
    if (unit.startsWith(u"недел") || unit.startsWith(u"week") || unit.startsWith(u"woche") ||
        unit.startsWith(u"semana") || unit.contains(u"週") || unit.contains(u"周")) {
        // The limits are checked before multiplying because signed overflow is undefined;
        // addingDays then checks the product against int.
        if (*count > std::numeric_limits<qint64>::max() / 7 || *count < std::numeric_limits<qint64>::min() / 7)
            return std::nullopt;
        return addingDays(now, *count * 7);
    }
    // The day and week units have returned by now, so what remains is a month in one of its
    // spellings.
    if (*count > std::numeric_limits<int>::max())
        return std::nullopt;
    return m_calendar.addingMonths(now, int(*count));
}

// With requireDay a month name without a usable day gives nothing; without it the first of the
// month is taken.
std::optional<Date> CaptureParser::parseExplicitDate(QStringView text, Date now, bool requireDay) const
{
    const Date today = m_calendar.startOfDay(now);
    const int thisYear = m_calendar.components(now).year;
    // A date without its year that lies before today (or that this year lacks) is next year's.
    const auto dated = [&](int year, bool yearWritten, int month, int day) -> std::optional<Date> {
        std::optional<Date> date = m_calendar.exactDay(year, month, day);
        if (!yearWritten && (!date || *date < today)) {
            // The first result stays when next year lacks the day too: on 10 March of a leap year,
            // "29 февраля" remains this year's date although it is past.
            if (const std::optional<Date> next = m_calendar.exactDay(year + 1, month, day))
                date = next;
        }
        return date;
    };

    if (const std::optional<QStringList> cjk = !text.contains(u'月') ? std::nullopt : firstMatch(u"(?:(\\d{4})年)?\\s*(\\d{1,2})月\\s*(\\d{1,2})日", text)) {
        const std::optional<int> month = asciiNumber((*cjk)[2]);
        const std::optional<int> day = asciiNumber((*cjk)[3]);
        if (month && day && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31) {
            // The year group is empty when no year was written, and that also tells dated whether
            // it may move on to next year.
            const std::optional<int> year = (*cjk)[1].isEmpty() ? std::nullopt : asciiNumber((*cjk)[1]);
            return dated(year.value_or(thisYear), year.has_value(), *month, *day);
        }
    }

    // The first table row found in the text settles the month, and the loop then returns. In "3
    // june - 5 may" that is May, with the 5 before it.
    for (const Stem &entry : monthNameTable()) {
        const qsizetype at = wordAt(text, entry.stem);
        if (at < 0)
            continue;
        const QStringView before = text.first(at);
        const QStringView after = text.sliced(at + entry.stem.size());
        std::optional<int> day;
        // The closing word boundary keeps a year from being read as a day: in "may 2030" neither
        // "2" nor "20" ends at one.
        if (const std::optional<QStringList> behind = firstMatch(u"^\\s*(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)?\\b", after)) {
            const std::optional<int> value = asciiNumber((*behind)[1]);
            if (value && *value >= 1 && *value <= 31)
                day = value;
        }
        if (!day) {
            // The pattern is tied to the end of the slice, so the number has to lead straight up
            // to the month, with only linking words between ("5-го мая", "5 de mayo").
            if (const std::optional<QStringList> ahead = firstMatch(
                    u"(\\d{1,2})\\.?\\s*(?:-?\\s*(?:е|го|ое))?\\s*(?:числ\\w*)?\\s*(?:(?:в|во|of|on|de|del|den)\\s*)?$",
                    before)) {
                const std::optional<int> value = asciiNumber((*ahead)[1]);
                // "40 мая" gives no date when a day is required, and the first of May otherwise.
                if (value && *value >= 1 && *value <= 31)
                    day = value;
                else if (requireDay)
                    return std::nullopt;
                else
                    day = 1;
            }
        }
        if (!day) {
            if (requireDay)
                return std::nullopt;
            day = 1;
        }
        // The year may stand anywhere in the text, from 2000 to 2099. A written year is kept even
        // when the date is past.
        const std::optional<QStringList> year = firstMatch(u"\\b(20\\d{2})\\b", text);
        const std::optional<int> writtenYear = year ? asciiNumber((*year)[1]) : std::nullopt;
        return dated(writtenYear.value_or(thisYear), writtenYear.has_value(), entry.value, *day);
    }
    return std::nullopt;
}

std::optional<Date> CaptureParser::parseDay(QStringView text, Date now) const
{
    const Date today = m_calendar.startOfDay(now);
    if (const std::optional<int> offset = relativeDayOffset(text))
        return m_calendar.addingDays(today, *offset);
    if (text.contains(u"сейчас") || text.contains(u"tonight"))
        return today;
    if (const std::optional<Date> ahead = parseRelativeOffset(text, now))
        return m_calendar.startOfDay(*ahead);
    // A full date goes before the weekday, so "monday 5 may" means 5 May and not the nearest
    // Monday.
    if (const std::optional<Date> date = parseExplicitDate(text, now, true))
        return m_calendar.startOfDay(*date);
    if (const std::optional<int> weekday = weekdayNumber(text))
        return nextWeekday(*weekday, now);
    if (const std::optional<Date> week = weekPhraseDay(text, now))
        return m_calendar.startOfDay(*week);
    // A month without a day is the vaguest reading and comes last; tried earlier, its first day
    // would hide a weekday or week phrase in the same text.
    if (const std::optional<Date> date = parseExplicitDate(text, now, false))
        return m_calendar.startOfDay(*date);
    return std::nullopt;
}

} // namespace talvor

/*
 * Turns instants into text through ICU: a skeleton becomes the language's pattern, the pattern a
 * formatter, and the formatter writes the date. skeletonPattern keeps its results for the whole
 * process, while each DateFormatter built from a pattern makes an ICU formatter of its own, which
 * its copies share. The DateTexts functions that write a date build a formatter per call on top of
 * that cache. ICU failures are not reported; a formatter that could not be made writes empty text.
 */
#include "core/DateFormat.h"

#include "core/IcuBridge.h"
#include "core/LocalizedText.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <mutex>

namespace talvor {

struct DateFormatter::Shared {
    QString pattern;
    std::unique_ptr<icu::SimpleDateFormat> formatter; // null when ICU could not make one
    std::mutex mutex;
};

DateFormatter::DateFormatter(const QString &pattern, const QLocale &language, const CivilCalendar &calendar)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->pattern = pattern;
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(icu_bridge::toIcu(pattern), icu_bridge::toIcuLocale(language), status);
    // Leaves the formatter null: pattern() still answers the pattern given, and format() writes
    // nothing.
    if (U_FAILURE(status))
        return;
    // adoptCalendar takes ownership, hence release(). It runs before the formatter is shared, so
    // no format() sees ICU's default calendar.
    formatter->adoptCalendar(calendar.icuCalendar().release());
    m_shared->formatter = std::move(formatter);
}

namespace {

// The pattern of a skeleton in a language, worked out once: a pattern generator costs far more
// than the formatter it serves, so each language's is made once too and kept for its other
// skeletons (the start asks for the month title's and the clock's).
QString skeletonPattern(const QString &skeleton, const QLocale &language)
{
    static std::mutex mutex;
    static QHash<QString, QString> patterns;
    static std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    const icu::Locale icuLocale = icu_bridge::toIcuLocale(language);
    const QString localeName = QString::fromLatin1(icuLocale.getName());
    const QString key = localeName + u' ' + skeleton;
    // Held through the ICU work too: threads asking for one key at once wait for a single lookup,
    // and no generator serves two threads at a time.
    std::lock_guard lock(mutex);
    // A failed lookup is stored as an empty string and counts as known, so it is not tried again.
    if (const auto known = patterns.constFind(key); known != patterns.cend())
        return *known;
    // operator[] puts in a null generator for a new locale; if creation fails it stays null, and
    // the locale's next skeleton tries again.
    std::unique_ptr<icu::DateTimePatternGenerator> &generator = generators[localeName];
    UErrorCode status = U_ZERO_ERROR;
    if (!generator) {
        generator.reset(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_FAILURE(status))
            generator.reset();
    }
    icu::UnicodeString pattern;
    if (generator)
        pattern = generator->getBestPattern(icu_bridge::toIcu(skeleton), status);
    const QString found = generator && U_SUCCESS(status) ? icu_bridge::fromIcu(pattern) : QString();
    patterns.insert(key, found);
    return found;
}

} // namespace

DateFormatter DateFormatter::fromSkeleton(const QString &skeleton, const QLocale &language, const CivilCalendar &calendar)
{
    return DateFormatter(skeletonPattern(skeleton, language), language, calendar);
}

QString DateFormatter::pattern() const
{
    return m_shared->pattern;
}

QString DateFormatter::format(Date date) const
{
    // Read without the lock: the pointer is set in the constructor and not changed afterwards.
    if (!m_shared->formatter)
        return QString();
    std::lock_guard lock(m_shared->mutex);
    icu::UnicodeString text;
    m_shared->formatter->format(icu_bridge::toUDate(date), text);
    return icu_bridge::fromIcu(text);
}

QString formatDate(Date date, const QString &pattern, const QLocale &language, const CivilCalendar &calendar)
{
    return DateFormatter(pattern, language, calendar).format(date);
}

namespace DateTexts {

QString time(Date date, const QLocale &locale, const CivilCalendar &calendar)
{
    return DateFormatter(timePattern(locale), locale, calendar).format(date);
}

QString timePattern(const QLocale &locale)
{
    return skeletonPattern(QStringLiteral("jmm"), locale);
}

QString dayMonth(Date date, const QLocale &locale, const CivilCalendar &calendar)
{
    return DateFormatter::fromSkeleton(QStringLiteral("MMMd"), locale, calendar).format(date);
}

QString dayMonthYear(Date date, const QLocale &locale, const CivilCalendar &calendar)
{
    return DateFormatter::fromSkeleton(QStringLiteral("yMMMd"), locale, calendar).format(date);
}

QString weekdayDayMonth(Date date, const QLocale &locale, const CivilCalendar &calendar)
{
    return DateFormatter::fromSkeleton(QStringLiteral("EEEMMMd"), locale, calendar).format(date);
}

QString due(Date due, bool hasTime, Date now, const QLocale &locale, const CivilCalendar &calendar)
{
    const QString at = hasTime ? time(due, locale, calendar) : QString();
    // Empty when the day cannot be formed; the test for tomorrow is then skipped and the due is
    // written as a date.
    const std::optional<Date> tomorrow = calendar.addingDays(now, 1);
    if (calendar.isSameDay(due, now))
        return hasTime ? localizedFormat(u"Сегодня %@", u"Today %@", {at}) : localized(u"Сегодня", u"Today");
    if (tomorrow && calendar.isSameDay(due, *tomorrow))
        return hasTime ? localizedFormat(u"Завтра %@", u"Tomorrow %@", {at}) : localized(u"Завтра", u"Tomorrow");
    // Reached only after today and tomorrow are ruled out: on 31 Dec 2026 a due of 1 Jan 2027
    // reads "Tomorrow", and one of 7 Jan 2027 gets its year.
    const bool thisYear = calendar.components(due).year == calendar.components(now).year;
    const QString day = thisYear ? dayMonth(due, locale, calendar) : dayMonthYear(due, locale, calendar);
    return hasTime ? day + u' ' + at : day;
}

QString monthTitlePattern(const QLocale &locale)
{
    const QString own = skeletonPattern(QStringLiteral("yMMMM"), locale);
    const qsizetype year = own.indexOf(u'y');
    // indexOf gives -1 for an absent letter, so max finds whichever month letter is used. "y年M月"
    // has year 0 and month 2 and is kept; "MMMM y" has year 5 and month 0 and gives "LLLL yyyy",
    // as does the empty pattern of a failed lookup.
    const qsizetype month = std::max(own.indexOf(u'M'), own.indexOf(u'L'));
    return year >= 0 && month > year ? own : QStringLiteral("LLLL yyyy");
}

QString fieldPattern(const QLocale &locale, bool withTime)
{
    QString pattern = withTime ? locale.dateTimeFormat(QLocale::ShortFormat) : locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year would be read in the wrong century; seconds are never edited.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    // "dd.MM.yy" becomes "dd.MM.yyyy"; the look-arounds leave "yyyy" and a single "y" alone.
    pattern.replace(shortYear, QStringLiteral("yyyy"));
    pattern.remove(QStringLiteral(":ss"));
    return pattern;
}

} // namespace DateTexts

QString dayKey(Date date, const CivilCalendar &calendar)
{
    // What "yyyy-MM-dd" writes in en_US_POSIX, without building a formatter per key.
    const CivilComponents day = calendar.components(date);
    // Zero padding makes the keys of years 0 to 9999 sort as their days do.
    return QString::asprintf("%04d-%02d-%02d", day.year, day.month, day.day);
}

} // namespace talvor

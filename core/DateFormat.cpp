#include "core/DateFormat.h"

#include "core/IcuBridge.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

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
    if (U_FAILURE(status))
        return;
    formatter->adoptCalendar(calendar.icuCalendar().release());
    m_shared->formatter = std::move(formatter);
}

DateFormatter DateFormatter::fromSkeleton(const QString &skeleton, const QLocale &language, const CivilCalendar &calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu_bridge::toIcuLocale(language), status));
    icu::UnicodeString pattern;
    if (U_SUCCESS(status))
        pattern = generator->getBestPattern(icu_bridge::toIcu(skeleton), status);
    return DateFormatter(U_SUCCESS(status) ? icu_bridge::fromIcu(pattern) : QString(), language, calendar);
}

QString DateFormatter::pattern() const
{
    return m_shared->pattern;
}

QString DateFormatter::format(Date date) const
{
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

QString dayKey(Date date, const CivilCalendar &calendar)
{
    // What "yyyy-MM-dd" writes in en_US_POSIX, without building a formatter per key.
    const CivilComponents day = calendar.components(date);
    return QString::asprintf("%04d-%02d-%02d", day.year, day.month, day.day);
}

} // namespace talvor

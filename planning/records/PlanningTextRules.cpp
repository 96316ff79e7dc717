/*
 * Answers which time zones a record may name and how texts are compared and put in order. The zone
 * check asks Qt first and ICU second, and systemTimeZoneName() passes its own result through the
 * same check.
 */
#include "planning/records/PlanningTextRules.h"

#include "core/IcuBridge.h"
#include "core/TextFolding.h"

#include <QTimeZone>

#include <unicode/timezone.h>

#include <algorithm>

namespace talvor {

bool isKnownTimeZone(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (QTimeZone::isTimeZoneIdAvailable(text.toUtf8()))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(icu_bridge::toIcu(text), canonical, isSystemID, status);
    // ICU also succeeds on custom offsets such as "GMT+5" but leaves isSystemID false for them, so
    // success alone is not enough.
    return U_SUCCESS(status) && isSystemID;
}

QString systemTimeZoneName()
{
    const QString system = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return isKnownTimeZone(system) ? system : QStringLiteral("UTC");
}

bool canonicallyEqualLists(const QStringList &a, const QStringList &b)
{
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter `b`.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](const QString &x, const QString &y) { return canonicallyEqual(x, y); });
}

bool canonicallyEqualOptional(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
}

QStringList sortedDistinctTexts(QStringList texts)
{
    std::sort(texts.begin(), texts.end(), codePointLess);
    // unique drops equal neighbours, hence the sort before it: b, a, b becomes a, b. Equality is
    // exact here, so canonically equivalent spellings both stay.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

} // namespace talvor

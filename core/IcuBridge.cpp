/*
 * Carries text, locales and time zones across to ICU, and text back to Qt. Texts are copied in
 * both directions, so a result does not depend on the lifetime of its source.
 */
#include "core/IcuBridge.h"

namespace talvor::icu_bridge {

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(text.utf16(), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale toIcuLocale(const QLocale &locale)
{
    QByteArray name;
    if (locale.language() == QLocale::C) {
        name = "en_US_POSIX";
    } else {
        name = QLocale::languageToCode(locale.language()).toLatin1();
        // The script only where it is not the language's usual one in that territory, so that
        // ICU finds the territory's own data ("de_CH", not "de_Latn_CH").
        const QLocale usual(locale.language(), QLocale::AnyScript, locale.territory());
        if (locale.script() != QLocale::AnyScript && locale.script() != usual.script())
            name += '_' + QLocale::scriptToCode(locale.script()).toLatin1();
        if (locale.territory() != QLocale::AnyTerritory)
            name += '_' + QLocale::territoryToCode(locale.territory()).toLatin1();
    }
    icu::Locale result(name.constData());
    UErrorCode status = U_ZERO_ERROR;
    // Without this keyword ICU takes the calendar usual in the territory, such as the Buddhist one
    // for Thailand.
    result.setKeywordValue("calendar", "gregorian", status);
    return result;
}

std::unique_ptr<icu::TimeZone> timeZone(const QString &ianaId)
{
    if (ianaId.isEmpty())
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(ianaId)));
    // For an id it does not know, ICU returns its "unknown" zone, not null, and that zone would
    // behave like GMT. Comparing with it turns the case into a null result.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

} // namespace talvor::icu_bridge

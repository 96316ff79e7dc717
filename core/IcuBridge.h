#pragma once

#include "core/Date.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace talvor::icu_bridge {

// Conversions between Qt and ICU values for the wrappers of core/ (both sides are UTF-16).

icu::UnicodeString toIcu(QStringView text);
QString fromIcu(const icu::UnicodeString &text);

// The ICU locale of `locale` (language, script and territory) with the Gregorian calendar;
// the C locale is en_US_POSIX.
icu::Locale toIcuLocale(const QLocale &locale);

// The zone of an IANA id; the system's zone (TZ) for an empty id; none for an unknown id.
std::unique_ptr<icu::TimeZone> timeZone(const QString &ianaId);

inline UDate toUDate(Date date) { return date.unixSeconds() * 1000.0; }
inline Date fromUDate(UDate udate) { return Date::fromUnixSeconds(udate / 1000.0); }

} // namespace talvor::icu_bridge

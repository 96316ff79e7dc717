#pragma once

#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// Text rules shared by the planning records, beside isValidPlanningID and isUuidText.

// Whether `text` names a time zone of the time-zone database: a zone or link name known to
// ICU or to the system's database. Fixed offsets that only a parser knows ("GMT+5") and
// file names of the database that are no zones ("localtime") are not time zones here.
bool isKnownTimeZone(const QString &text);

// The zone a revision written on this computer names: the system's zone, or "UTC" where the
// system gives its zone as a rule or an offset that names no zone (TZ="CET-1CEST,M3.5.0,M10.5.0/3").
QString systemTimeZoneName();

// Whether two lists hold canonically equivalent texts, element by element in order.
bool canonicallyEqualLists(const QStringList &a, const QStringList &b);

// Whether both are absent, or both present and canonically equivalent.
bool canonicallyEqualOptional(const std::optional<QString> &a, const std::optional<QString> &b);

// `texts` sorted ascending by code point, repeats removed.
QStringList sortedDistinctTexts(QStringList texts);

} // namespace talvor

#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <variant>

namespace talvor {

// One argument of a format string: text for %@, an integer for %d and %ld, a number for %f.
using FormatArgument = std::variant<QString, qint64, double>;

// Fills the program's format strings ("%@", "%d", "%ld", "%.1f", positional "%1$@", "%%")
// with `arguments`, writing numbers with the decimal separator of `locale` ("1,5" in German).
QString formatString(const QString &format, const QList<FormatArgument> &arguments, const QLocale &locale);

} // namespace talvor

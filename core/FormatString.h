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
//
// A directive is %[position$][flags][width][.precision][length]conversion, as in printf:
// - conversions: @ (any argument: text as it is, numbers as with d and shortest form),
//   d i (integer), u x X (the integer's 64 bits as unsigned decimal or hexadecimal),
//   f F (number or integer; precision 6 unless given), %% (a percent sign);
// - flags - + space 0 #, a width up to 1024 and a precision up to 64, as printf reads them;
//   length modifiers (h hh l ll q z j t L) are read and ignored: integers are 64-bit;
// - an argument is taken by position ("%2$@" is the second) or, without one, the next of
//   the directives without position, in order;
// - digits are ASCII, with no grouping; only the decimal separator follows the locale.
// A directive that cannot be read, has no argument at its position or an argument of
// another kind (text for %d or %f, a double for %d or %x) stays in the text as written.
QString formatString(const QString &format, const QList<FormatArgument> &arguments, const QLocale &locale);

} // namespace talvor

/*
 * Expands printf-like format strings and lists their directives. Both public functions scan for
 * '%' in the same way and leave the parsing to readDirective, so they agree on where a directive
 * ends. formatString then picks an argument and hands it to rendered, which chooses the conversion
 * and passes digits or text on to the padding helpers. A directive that yields no text is copied
 * back as written, so a bad format string shows up in the output and does not fail. No state
 * outlives a call.
 */
#include "core/FormatString.h"

#include "core/FormatConversions.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace talvor {
namespace {

// Bounds positions as well as widths, since both are read as leading digits.
constexpr int maximumWidth = 1024;
// fixedDigits sizes its buffer by this limit: 309 integer digits, the point and 64 decimals make
// 374 characters, which fit in 512.
constexpr int maximumPrecision = 64;

// One parsed directive. When `readable` is false only `end` counts: it tells the caller how much
// text to copy unchanged.
struct Directive {
    qsizetype end = 0; // one past the directive
    bool readable = false;
    int position = 0; // 1-based; 0 when taken in order
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    // -1 means none was given, which differs from 0: "%f" writes six decimals, "%.0f" none.
    int precision = -1;
    char16_t conversion = 0;
};

// Takes an index at the end of the text too, so callers need no bounds check. Only ASCII digits
// count, unlike QChar::isDigit.
bool isDigitAt(QStringView text, qsizetype index)
{
    return index < text.size() && text[index] >= u'0' && text[index] <= u'9';
}

// Reads a decimal number of at most `limit`; none when it is larger.
std::optional<int> readNumber(QStringView text, qsizetype &index, int limit)
{
    // No digits at all read as 0, so a missing width is 0 and "%.f" has precision 0.
    int value = 0;
    for (; isDigitAt(text, index); ++index) {
        value = value * 10 + (text[index].unicode() - u'0');
        // Checked after each digit, so `value` cannot overflow however long the number is. `index`
        // then stays on the digit that went over the limit.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

// Reads the directive whose '%' is at `start`.
Directive readDirective(QStringView format, qsizetype start)
{
    Directive directive;
    qsizetype i = start + 1;
    // Clamps the end, because callers pass one past a character that may not exist.
    const auto unreadable = [&](qsizetype end) {
        directive.end = std::min(end, format.size());
        return directive;
    };

    // Leading digits are a position only when '$' follows. Otherwise `i` stays put and they are
    // read again as flags and width: in "%05d" the 0 becomes the zero flag and the 5 the width.
    if (isDigitAt(format, i)) {
        qsizetype afterDigits = i;
        const std::optional<int> number = readNumber(format, afterDigits, maximumWidth);
        if (afterDigits < format.size() && format[afterDigits] == u'$') {
            if (!number || *number == 0)
                return unreadable(afterDigits + 1);
            directive.position = *number;
            i = afterDigits + 1;
        }
    }
    for (; i < format.size(); ++i) {
        const char16_t c = format[i].unicode();
        if (c == u'-') directive.leftAlign = true;
        else if (c == u'+') directive.plusSign = true;
        else if (c == u' ') directive.spaceSign = true;
        else if (c == u'0') directive.zeroPad = true;
        else if (c == u'#') directive.alternate = true;
        else break;
    }
    const std::optional<int> width = readNumber(format, i, maximumWidth);
    if (!width)
        return unreadable(i + 1);
    directive.width = *width;
    if (i < format.size() && format[i] == u'.') {
        ++i;
        const std::optional<int> precision = readNumber(format, i, maximumPrecision);
        if (!precision)
            return unreadable(i + 1);
        directive.precision = *precision;
    }
    while (i < format.size() && QStringView(u"hlqzjtL").contains(format[i]))
        ++i;
    // The text ended before a conversion, as with the lone '%' of "100%"; the rest is kept as
    // written.
    if (i >= format.size())
        return unreadable(i);

    // The end lies past the conversion even when it is unknown, so "%5k" is copied whole.
    directive.conversion = format[i].unicode();
    directive.end = i + 1;
    directive.readable = QStringView(u"@diuxXfF").contains(format[i]);
    return directive;
}

// 24 characters hold any 64-bit value in the bases used here: at most 20 decimal or 16 hexadecimal
// digits.
QString unsignedDigits(quint64 value, int base, bool upperCase)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    QString digits = QString::fromLatin1(buffer, result.ptr - buffer);
    return upperCase ? digits.toUpper() : digits;
}

// Expects a finite magnitude; the caller adds the sign. std::to_chars ignores the locale and
// writes '.', which is then replaced.
QString fixedDigits(double value, int precision, const QLocale &locale)
{
    char buffer[512]; // DBL_MAX has 309 integer digits; the precision is at most 64
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    QString digits = QString::fromLatin1(buffer, result.ptr - buffer);
    return digits.replace(u'.', locale.decimalPoint());
}

// Pads `body` (a sign, if any, followed by digits) to the directive's width.
QString padded(const Directive &directive, QString sign, const QString &body, bool zeroPadding)
{
    // The sign is settled before the fill is computed because it takes up width. `sign` may also
    // be a "0x" prefix.
    if (sign.isEmpty() && directive.plusSign)
        sign = u"+"_qs;
    else if (sign.isEmpty() && directive.spaceSign)
        sign = u" "_qs;
    const qsizetype fill = directive.width - sign.size() - body.size();
    if (fill <= 0)
        return sign + body;
    if (directive.leftAlign)
        return sign + body + QString(fill, u' ');
    // Zeros go between sign and digits: -42 at width 6 becomes "-00042". Left alignment, tested
    // earlier, wins over zero padding.
    if (zeroPadding)
        return sign + QString(fill, u'0') + body;
    return QString(fill, u' ') + sign + body;
}

QString paddedText(const Directive &directive, const QString &text)
{
    const qsizetype fill = directive.width - text.size();
    if (fill <= 0)
        return text;
    return directive.leftAlign ? text + QString(fill, u' ') : QString(fill, u' ') + text;
}

QString signedInteger(const Directive &directive, qint64 value)
{
    // Negating as unsigned keeps the smallest qint64 defined; its magnitude, 9223372036854775808,
    // does not fit in qint64.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString digits = unsignedDigits(magnitude, 10, false);
    if (directive.precision >= 0 && digits.size() < directive.precision)
        digits.prepend(QString(directive.precision - digits.size(), u'0'));
    // A given precision switches zero padding off: 7 with "%05.3d" gives two spaces and "007".
    return padded(directive, value < 0 ? u"-"_qs : QString(), digits, directive.zeroPad && directive.precision < 0);
}

QString shortestNumber(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> rendered(const Directive &directive, const FormatArgument &argument, const QLocale &locale)
{
    const QString *text = std::get_if<QString>(&argument);
    const qint64 *integer = std::get_if<qint64>(&argument);
    const double *number = std::get_if<double>(&argument);

    switch (directive.conversion) {
    case u'@':
        if (text)
            return paddedText(directive, *text);
        // With text and integer ruled out, the argument must be the double. Precision has no
        // effect on '@'.
        return paddedText(directive, integer ? QString::number(*integer) : shortestNumber(*number, locale));
    case u'd':
    case u'i':
        if (!integer)
            return std::nullopt;
        return signedInteger(directive, *integer);
    case u'u':
    case u'x':
    case u'X': {
        if (!integer)
            return std::nullopt;
        const bool hex = directive.conversion != u'u';
        // A negative integer shows its two's complement bits: -1 with "%x" gives sixteen f's.
        QString digits = unsignedDigits(quint64(*integer), hex ? 16 : 10, directive.conversion == u'X');
        if (directive.precision >= 0 && digits.size() < directive.precision)
            digits.prepend(QString(directive.precision - digits.size(), u'0'));
        // The prefix travels as the sign, so zero padding goes after it: 255 with "%#06x" gives
        // "0x00ff". Zero gets no prefix.
        const QString prefix = hex && directive.alternate && *integer != 0 ? (directive.conversion == u'X' ? u"0X"_qs : u"0x"_qs) : QString();
        Directive unsignedDirective = directive;
        // Otherwise padded would put a plus or a space before an unsigned number that has no
        // prefix.
        unsignedDirective.plusSign = unsignedDirective.spaceSign = false;
        return padded(unsignedDirective, prefix, digits, directive.zeroPad && directive.precision < 0);
    }
    case u'f':
    case u'F': {
        if (text)
            return std::nullopt;
        const double value = number ? *number : double(*integer);
        const int precision = directive.precision < 0 ? 6 : directive.precision;
        if (!std::isfinite(value)) {
            const QString word = std::isnan(value) ? u"nan"_qs : u"inf"_qs;
            // Infinity and NaN are filled with spaces even under the zero flag.
            return padded(directive, value < 0 ? u"-"_qs : QString(), directive.conversion == u'F' ? word.toUpper() : word, false);
        }
        const QString digits = fixedDigits(std::abs(value), precision, locale);
        // signbit also catches negative zero, which `value < 0` would miss, so -0.0 keeps its
        // minus.
        return padded(directive, std::signbit(value) ? u"-"_qs : QString(), digits, directive.zeroPad);
    }
    }
    return std::nullopt;
}

} // namespace

QString formatString(const QString &format, const QList<FormatArgument> &arguments, const QLocale &locale)
{
    QString result;
    result.reserve(format.size());
    qsizetype nextInOrder = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            result += QStringView(format).sliced(i);
            break;
        }
        result += QStringView(format).sliced(i, percent - i);
        // "%%" has to be caught before readDirective, which does not know '%' as a conversion. A
        // single '%' in running text may be read as a directive: "100% done" contains "% d", an
        // integer with the space flag.
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            result += u'%';
            i = percent + 2;
            continue;
        }

        const Directive directive = readDirective(format, percent);
        const QStringView written = QStringView(format).sliced(percent, directive.end - percent);
        i = directive.end;
        // Leaves before `nextInOrder` moves, so an unreadable directive uses up no argument: "%k
        // %d" with 7 gives "%k 7".
        if (!directive.readable) {
            result += written;
            continue;
        }
        // Positions do not advance the running count: "%2$@ %@" with a and b gives "b a". A
        // directive whose argument is of the wrong kind still uses it up.
        const qsizetype index = directive.position > 0 ? directive.position - 1 : nextInOrder++;
        const std::optional<QString> text =
            index < arguments.size() ? rendered(directive, arguments[index], locale) : std::nullopt;
        result += text ? QStringView(*text) : written;
    }
    return result;
}

QStringList formatConversions(const QString &format)
{
    QStringList conversions;
    qsizetype i = 0;
    while (true) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0)
            break;
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            i = percent + 2;
            continue;
        }
        const Directive directive = readDirective(format, percent);
        // Unreadable directives are listed too, with the same extent that formatString would copy.
        conversions.append(format.sliced(percent, directive.end - percent));
        i = directive.end;
    }
    return conversions;
}

} // namespace talvor

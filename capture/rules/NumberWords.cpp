/*
 * Turns a number written in digits or words into a value, in the six languages the capture rules
 * read. The text is tried as a decimal, a single word, a Chinese number around ten, a ten with a
 * unit after it, and a German compound; the first reading that takes the whole text wins, and a
 * partial reading counts as none. The word tables are built on first use and only read after that.
 * Keys are lower case, so the direct table lookups expect lower-case words, while the general
 * reader lowers its input itself.
 */
#include "capture/rules/CaptureParser.h"

#include "text/CaptureText.h"
#include "core/CheckedConversion.h"

#include <QHash>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Turns rows of one value with its many spellings into a lookup from spelling to value. A spelling
// listed in two rows would keep the value of the later one.
QHash<QString, double> tableOf(std::initializer_list<std::pair<double, QStringList>> rows)
{
    QHash<QString, double> table;
    for (const auto &row : rows) {
        for (const QString &word : row.second)
            table.insert(word, row.first);
    }
    return table;
}

// Words that stand for a whole number on their own. Spanish 21 to 29 belong here because they are
// written as one word and so cannot be put together from a ten and a unit; the round twenties are
// in the table of tens.
const QHash<QString, double> &smallNumbers()
{
    static const QHash<QString, double> table = tableOf({
        {1, {u"один"_s, u"одна"_s, u"одно"_s, u"одну"_s, u"one"_s, u"a"_s, u"an"_s, u"uno"_s, u"una"_s, u"un"_s,
             u"eins"_s, u"einen"_s, u"einem"_s, u"einer"_s, u"eine"_s, u"ein"_s, u"一"_s, u"一个"_s, u"一個"_s}},
        {2, {u"два"_s, u"две"_s, u"двух"_s, u"two"_s, u"dos"_s, u"zwei"_s, u"二"_s, u"两"_s, u"兩"_s}},
        {3, {u"три"_s, u"трёх"_s, u"трех"_s, u"three"_s, u"tres"_s, u"drei"_s, u"三"_s}},
        {4, {u"четыре"_s, u"четырёх"_s, u"четырех"_s, u"four"_s, u"cuatro"_s, u"vier"_s, u"四"_s}},
        {5, {u"пять"_s, u"пяти"_s, u"five"_s, u"cinco"_s, u"fuenf"_s, u"fünf"_s, u"五"_s}},
        {6, {u"шесть"_s, u"шести"_s, u"six"_s, u"seis"_s, u"sechs"_s, u"六"_s}},
        {7, {u"семь"_s, u"семи"_s, u"seven"_s, u"siete"_s, u"sieben"_s, u"七"_s}},
        {8, {u"восемь"_s, u"восьми"_s, u"eight"_s, u"ocho"_s, u"acht"_s, u"八"_s}},
        {9, {u"девять"_s, u"девяти"_s, u"nine"_s, u"nueve"_s, u"neun"_s, u"九"_s}},
        {10, {u"десять"_s, u"десяти"_s, u"ten"_s, u"diez"_s, u"zehn"_s, u"十"_s}},
        {11, {u"одиннадцать"_s, u"одиннадцати"_s, u"eleven"_s, u"once"_s, u"elf"_s, u"十一"_s}},
        {12, {u"двенадцать"_s, u"двенадцати"_s, u"twelve"_s, u"doce"_s, u"zwoelf"_s, u"zwölf"_s, u"十二"_s}},
        {13, {u"тринадцать"_s, u"тринадцати"_s, u"thirteen"_s, u"trece"_s, u"dreizehn"_s}},
        {14, {u"четырнадцать"_s, u"четырнадцати"_s, u"fourteen"_s, u"catorce"_s, u"vierzehn"_s}},
        {15, {u"пятнадцать"_s, u"пятнадцати"_s, u"fifteen"_s, u"quince"_s, u"fuenfzehn"_s, u"fünfzehn"_s}},
        {16, {u"шестнадцать"_s, u"шестнадцати"_s, u"sixteen"_s, u"dieciseis"_s, u"dieciséis"_s, u"sechzehn"_s}},
        {17, {u"семнадцать"_s, u"семнадцати"_s, u"seventeen"_s, u"diecisiete"_s, u"siebzehn"_s}},
        {18, {u"восемнадцать"_s, u"восемнадцати"_s, u"eighteen"_s, u"dieciocho"_s, u"achtzehn"_s}},
        {19, {u"девятнадцать"_s, u"девятнадцати"_s, u"nineteen"_s, u"diecinueve"_s, u"neunzehn"_s}},
        {21, {u"veintiuno"_s, u"veintiuna"_s}},
        {22, {u"veintidós"_s, u"veintidos"_s}},
        {23, {u"veintitrés"_s, u"veintitres"_s}},
        {24, {u"veinticuatro"_s}},
        {25, {u"veinticinco"_s}},
        {26, {u"veintiséis"_s, u"veintiseis"_s}},
        {27, {u"veintisiete"_s}},
        {28, {u"veintiocho"_s}},
        {29, {u"veintinueve"_s}},
    });
    return table;
}

// Kept apart from the small numbers because a ten may be followed by a unit. A lone "twenty" is
// therefore not found by smallNumberValue; numberValue reaches it through twoWordValue.
const QHash<QString, double> &tens()
{
    static const QHash<QString, double> table = tableOf({
        {20, {u"twenty"_s, u"двадцать"_s, u"veinte"_s, u"zwanzig"_s}},
        {30, {u"thirty"_s, u"тридцать"_s, u"treinta"_s, u"dreissig"_s, u"dreißig"_s}},
        {40, {u"forty"_s, u"сорок"_s, u"cuarenta"_s, u"vierzig"_s}},
        {50, {u"fifty"_s, u"пятьдесят"_s, u"cincuenta"_s, u"fuenfzig"_s, u"fünfzig"_s}},
        {60, {u"sixty"_s, u"шестьдесят"_s, u"sesenta"_s, u"sechzig"_s}},
        {70, {u"seventy"_s, u"семьдесят"_s, u"setenta"_s, u"siebzig"_s}},
        {80, {u"eighty"_s, u"восемьдесят"_s, u"ochenta"_s, u"achtzig"_s}},
        {90, {u"ninety"_s, u"девяносто"_s, u"noventa"_s, u"neunzig"_s}},
    });
    return table;
}

std::optional<int> cjkDigit(QStringView character)
{
    // The string and the array run in parallel, with three signs for two: "五" is at index 6, and
    // values[6] is 5. A sign added to one needs its value at the same place in the other. "十" is
    // left out on purpose of the lookup, as cjkTensValue splits the text at it.
    static const QString digits = u"一二两兩三四五六七八九"_s;
    static const int values[] = {1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    if (character.size() != 1)
        return std::nullopt;
    const qsizetype at = digits.indexOf(character[0]);
    return at < 0 ? std::nullopt : std::optional<int>(values[at]);
}

// The whole text read as a decimal number whatever the process's locale ("1.5", "07", "1e3"),
// or none; "nan" is no number.
std::optional<double> decimalValue(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over by hand.
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    // Stopping short of the end means that something other than a number follows, so "2 часа" is
    // refused and not read as 2. A number too large for a double is reported through the error
    // code and refused too.
    if (bytes.isEmpty() || read.ec != std::errc() || read.ptr != last || std::isnan(value))
        return std::nullopt;
    return value;
}

// Reads numbers from 10 to 99 written around "十". Nothing before it means one ten and nothing
// after it means no units: "十五" is 15, "三十" is 30, "二十五" is 2 * 10 + 5 = 25. More than one
// character on either side gives none.
std::optional<double> cjkTensValue(const QString &t)
{
    const qsizetype ten = t.indexOf(u'十');
    if (ten < 0)
        return std::nullopt;
    const QStringView before = QStringView(t).first(ten);
    const QStringView after = QStringView(t).sliced(ten + 1);
    const std::optional<int> tensDigit = before.isEmpty() ? std::optional<int>(1) : cjkDigit(before);
    const std::optional<int> units = after.isEmpty() ? std::optional<int>(0) : cjkDigit(after);
    if (!tensDigit || !units)
        return std::nullopt;
    return *tensDigit * 10.0 + *units;
}

// Reads a ten alone or a ten followed by a unit, split at spaces. The Spanish "y" is dropped
// first, so "treinta y cinco" and "thirty five" both come down to two pieces, 30 and 5.
std::optional<double> twoWordValue(const QString &spaced)
{
    QStringList pieces = spaced.split(u' ', Qt::SkipEmptyParts);
    pieces.removeAll(u"y"_s);
    if (pieces.size() == 1)
        return CaptureParser::tensValue(pieces[0]);
    if (pieces.size() == 2) {
        const std::optional<double> ten = CaptureParser::tensValue(pieces[0]);
        const std::optional<double> one = CaptureParser::smallNumberValue(pieces[1]);
        if (ten && one)
            return *ten + *one;
    }
    return std::nullopt;
}

// German puts the unit before the ten: "fünfundzwanzig" loses "zwanzig", then "und", and the
// remaining "fünf" gives 20 + 5 = 25.
std::optional<double> germanCompoundValue(const QString &text)
{
    static const QStringList endings{u"zwanzig"_s, u"dreissig"_s, u"dreißig"_s, u"vierzig"_s, u"fuenfzig"_s,
                                     u"fünfzig"_s, u"sechzig"_s, u"siebzig"_s, u"achtzig"_s, u"neunzig"_s};
    for (const QString &ending : endings) {
        if (!text.endsWith(ending))
            continue;
        const QStringView rest = QStringView(text).chopped(ending.size());
        if (!rest.endsWith(u"und"))
            continue;
        const std::optional<double> one = CaptureParser::smallNumberValue(rest.chopped(3));
        // The table lookup is used unchecked, so each ending listed above must also be a key of
        // tens().
        if (one)
            return *tens().constFind(ending) + *one;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> CaptureParser::smallNumberValue(QStringView word)
{
    // Both calls return the same static table, so the iterators can be compared.
    const auto found = smallNumbers().constFind(word.toString());
    return found == smallNumbers().constEnd() ? std::nullopt : std::optional<double>(*found);
}

std::optional<double> CaptureParser::tensValue(QStringView word)
{
    const auto found = tens().constFind(word.toString());
    return found == tens().constEnd() ? std::nullopt : std::optional<double>(*found);
}

std::optional<double> CaptureParser::numberValue(QStringView text)
{
    QString t = lowercased(text);
    t.replace(u',', u'.');
    t = trimmedWhitespace(t);
    if (const std::optional<double> decimal = decimalValue(t))
        return decimal;
    if (const std::optional<double> small = smallNumberValue(t))
        return small;
    if (const std::optional<double> cjk = cjkTensValue(t))
        return cjk;
    QString spaced = t;
    // Hyphens turn into spaces for "twenty-five", but only in a copy made after the decimal
    // reading, where a leading hyphen is a minus sign.
    spaced.replace(u'-', u' ');
    if (const std::optional<double> pair = twoWordValue(spaced))
        return pair;
    return germanCompoundValue(spaced);
}

// Text that is no number counts as 1 and not as none, so a caller cannot learn from the result
// whether a number was there.
std::optional<qint64> CaptureParser::hourNumber(QStringView text)
{
    const std::optional<double> value = numberValue(text);
    if (!value)
        return 1;
    return truncatedInteger(*value);
}

} // namespace talvor

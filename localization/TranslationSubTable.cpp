/*
 * Parses one tab-separated data file into rows keyed by the English text, with one cell for each
 * of the four translated languages. A line that cannot be used is reported with its number and
 * skipped, and parsing goes on with the next. Format strings are also checked for taking the same
 * arguments in each language.
 */
#include "localization/TranslationSubTable.h"

#include "core/FormatConversions.h"

#include <array>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using Language = Localization::Language;

// The languages of the cells after the English one, in file order.
constexpr std::array<Language, 4> cellLanguages{Language::Chinese, Language::Japanese, Language::Spanish,
                                                Language::German};

// Undoes the file's escapes; none when the cell holds an unknown one.
std::optional<QString> unescaped(QStringView cell)
{
    QString text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\') {
            text += cell[i];
            continue;
        }
        // Steps on to the escaped character; a backslash that ends the cell has none, and the cell
        // is rejected.
        if (++i == cell.size())
            return std::nullopt;
        switch (cell[i].unicode()) {
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'\\':
            text += u'\\';
            break;
        // Lets an English text begin with a number sign, which would otherwise make its line a
        // comment.
        case u'#':
            text += u'#';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

TranslationSubTable TranslationSubTable::parse(const QString &name, Kind kind, QByteArrayView data)
{
    TranslationSubTable table{name, {}, {}};
    const QString text = QString::fromUtf8(data);
    // Splitting comes before unescaping, so a line break or tab that belongs to a text must be
    // written as an escape in the file.
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QStringView line = lines[index];
        // Files with Windows line ends would otherwise carry the carriage return into the German
        // cell.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto problem = [&](const QString &what) {
            table.problems.append(u"%1, line %2: %3"_s.arg(name).arg(index + 1).arg(what));
        };
        const QList<QStringView> cells = line.split(u'\t');
        // One English cell and four translations make 5. A stray tab at the end of a line gives a
        // sixth, empty cell and the line is skipped.
        if (cells.size() != 1 + qsizetype(cellLanguages.size())) {
            problem(u"%1 cells instead of 5"_s.arg(cells.size()));
            continue;
        }
        QList<QString> texts;
        for (const QStringView cell : cells) {
            std::optional<QString> cellText = unescaped(cell);
            if (!cellText) {
                problem(u"an unknown escape"_s);
                break;
            }
            if (cellText->isEmpty()) {
                problem(u"an empty cell"_s);
                break;
            }
            texts.append(*std::move(cellText));
        }
        // A break in the loop above leaves fewer texts than cells, so one bad cell drops the whole
        // line.
        if (texts.size() != cells.size())
            continue;
        const QString &english = texts.first();
        // The first row for a text is kept.
        if (table.rows.contains(english)) {
            problem(u"a second row for \"%1\""_s.arg(english));
            continue;
        }
        // Plain texts are not compared, so a percent sign in them has no special meaning here.
        const QStringList conversions = kind == Kind::Formats ? formatConversions(english) : QStringList();
        Localization::TranslationRow row;
        for (std::size_t i = 0; i < cellLanguages.size(); ++i) {
            const QString &translation = texts[qsizetype(i) + 1];
            // A mismatch is only reported and the translation still goes into the row;
            // Localization::localizedFormat() compares the arguments again and then uses the
            // English format.
            if (kind == Kind::Formats && formatConversions(translation) != conversions)
                problem(u"the %1 text takes other arguments than \"%2\""_s.arg(Localization::rawValue(cellLanguages[i]),
                                                                               english));
            row.insert(cellLanguages[i], translation);
        }
        table.rows.insert(english, row);
    }
    return table;
}

} // namespace talvor

#include "localization/BuiltInTranslations.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// A text the program writes with its Russian and English forms as literals.
struct WrittenText {
    QString english;
    // Written through localizedFormat: a row of the format table.
    bool format = false;
    QString file;
};

// The value of a C++ literal's body: the escapes the sources use.
QString literalValue(QStringView body)
{
    QString value;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            value.append(body[i]);
            continue;
        }
        const QChar escaped = body[++i];
        if (escaped == u'n')
            value.append(u'\n');
        else if (escaped == u't')
            value.append(u'\t');
        else if (escaped == u'u' && i + 4 < body.size()) {
            value.append(QChar(body.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
        } else
            value.append(escaped);
    }
    return value;
}

// Adjacent literals ("u"…" u"…"") joined.
QString joinedLiterals(const QString &literals)
{
    static const QRegularExpression literal(uR"re(u"((?:[^"\\]|\\.)*)")re"_s);
    QString text;
    for (const QRegularExpressionMatch &match : literal.globalMatch(literals))
        text += literalValue(match.capturedView(1));
    return text;
}

// Every call of localized, localizedFormat and localizedForms with literal forms in the
// program's sources (tests and benchmarks aside).
QList<WrittenText> writtenTexts(const QString &root)
{
    static const QString literals = uR"re((?:u"(?:[^"\\]|\\.)*"\s*)+)re"_s;
    static const QRegularExpression call(uR"re(\blocalized(Format|Forms)?\s*\(\s*)re"_s + literals + uR"re(,\s*()re"_s + literals
                                         + uR"re()\s*[,)])re"_s);
    QList<WrittenText> texts;
    QDirIterator files(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(u"tests/"_s) || relative.startsWith(u"bench/"_s) || relative.startsWith(u"build"_s)
            || relative.startsWith(u'.'))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : call.globalMatch(source))
            texts.append({joinedLiterals(match.captured(2)), match.captured(1) == u"Format", relative});
    }
    return texts;
}

} // namespace

// Every text the program shows has its row, in every language, in the shipped tables.
class TranslationCoverageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyWrittenTextHasARow()
    {
        // Instructions to a language model, never shown.
        const QStringList unshown{
            u"You tag a note. Return ONE line strictly as “Title | Category”. Title — 3–6 words capturing the gist. "
            u"Category — one word (e.g. Work, Idea, Study, Personal, Shopping). No quotes, no explanations."_s};
        const Localization::TranslationTables &tables = builtInTranslationTables();
        const QList<WrittenText> texts = writtenTexts(QStringLiteral(TALVOR_SOURCE_ROOT));
        // The scan finds the program's texts at all.
        QVERIFY(texts.size() > 1000);
        QStringList missing;
        for (const WrittenText &text : texts) {
            const Localization::TranslationTable &table = text.format ? tables.formats : tables.texts;
            const auto row = table.constFind(text.english);
            if ((row == table.cend() || row->size() != 4) && !unshown.contains(text.english))
                missing.append(text.file + u": "_s + text.english);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

TALVOR_TEST_MAIN(TranslationCoverageTest)
#include "tst_translationcoverage.moc"

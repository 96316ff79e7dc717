#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Every phrase of the corpus file against the rule drafts it gives at Wednesday 2025-03-12
// 14:20. One line per draft: the phrase (or "+" for the next draft of the phrase above), the
// kind, the title, an event's start and end, a reminder's due date, an event's minutes and
// the repetition; "-" where a field is empty; "\n" and "\r" in a phrase are a line feed and a carriage return.

namespace {

QString recurrenceText(const CaptureDraft::Recurrence &recurrence)
{
    using Kind = CaptureDraft::Recurrence::Kind;
    switch (recurrence.kind()) {
    case Kind::None:
        return u"none"_s;
    case Kind::Daily:
        return u"daily"_s;
    case Kind::Weekly:
        return u"weekly"_s;
    case Kind::Monthly:
        return u"monthly"_s;
    case Kind::EveryNDays:
        return u"every %1 days"_s.arg(recurrence.days());
    }
    return {};
}

// The draft as one corpus line without its phrase.
QString draftLine(const CaptureDraft &draft)
{
    const bool event = draft.kind == DraftKind::Event;
    const QString minutes = event && draft.start && draft.end
                                ? QString::number(draft.end->secondsSince(*draft.start) / 60)
                                : u"-"_s;
    return QStringList{rawValue(draft.kind), draft.title, event ? civil(draft.start) : u"-"_s,
                       event ? civil(draft.end) : u"-"_s, event ? u"-"_s : civil(draft.start), minutes,
                       recurrenceText(draft.recurrence)}
        .join(u'\t');
}

struct Phrase {
    int line = 0;
    QString text;
    QStringList drafts;
};

QList<Phrase> corpus()
{
    QFile file(QStringLiteral(PHRASE_CORPUS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Phrase> phrases;
    int number = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const QString phrase = line.first(tab);
        if (phrase == u"+" && !phrases.isEmpty()) {
            phrases.last().drafts.append(line.sliced(tab + 1));
            continue;
        }
        QString text = phrase;
        text.replace(u"\\r"_s, u"\r"_s).replace(u"\\n"_s, u"\n"_s);
        phrases.append({number, text, {line.sliced(tab + 1)}});
        if (phrases.last().drafts.first() == u"(none)")
            phrases.last().drafts.clear();
    }
    return phrases;
}

} // namespace

class PhraseCorpusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phrases_data();
    void phrases();
};

void PhraseCorpusTest::phrases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("drafts");
    const QList<Phrase> phrases = corpus();
    QVERIFY2(!phrases.isEmpty(), "the phrase corpus is missing or empty");
    for (const Phrase &phrase : phrases)
        QTest::addRow("line %d: %s", phrase.line, qPrintable(phrase.text)) << phrase.text << phrase.drafts;
}

void PhraseCorpusTest::phrases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, drafts);
    QStringList found;
    for (const CaptureDraft &draft : CaptureParser().ruleDrafts(text, captureNow()))
        found.append(draftLine(draft));
    QCOMPARE(found, drafts);
}

TALVOR_TEST_MAIN(PhraseCorpusTest)
#include "tst_phrasecorpus.moc"

#include "audio/speech/SystemSpeechTranscriber.h"
#include "tests/support/SpokenText.h"
#include "tests/support/TestMain.h"

#include <cmath>

using namespace talvor;
using namespace Qt::StringLiterals;
using talvor::test::spoken;

namespace {

const QString grammar = uR"(#JSGF V1.0;
grammar tasks;
public <task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
)"_s;

} // namespace

class SystemSpeechTranscriberTest : public QObject {
    Q_OBJECT

    SystemSpeechTranscriber m_transcriber;

private Q_SLOTS:
    void knownSentencesAreRecognisedExactly_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::newRow("email") << u"email the office on friday"_s;
        QTest::newRow("remind") << u"remind mom today"_s;
        QTest::newRow("call") << u"call the office tomorrow"_s;
    }

    void knownSentencesAreRecognisedExactly()
    {
        QFETCH(QString, sentence);
        QList<float> samples = QList<float>(8000, 0.0f) + spoken(sentence);
        QVERIFY(samples.size() > 16000);
        const auto segments = m_transcriber.transcribe(samples, 16000, u"en"_s, grammar);
        QVERIFY(segments);
        QCOMPARE(segments->size(), 1);
        QCOMPARE(segments->first().text, sentence);
        // The half second of silence before the speech is not part of it.
        QVERIFY(segments->first().start >= 0.3);
        QVERIFY(segments->first().end <= double(samples.size()) / 16000 + 0.01);
    }

    void aPauseBetweenSentencesEndsASegment()
    {
        const QString sentences = uR"(#JSGF V1.0;
grammar tasks;
<task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
public <tasks> = <task>+;
)"_s;
        const QList<float> first = QList<float>(8000, 0.0f) + spoken(u"remind mom today"_s);
        const QList<float> samples = first + QList<float>(12800, 0.0f) + spoken(u"email the office on friday"_s)
                                     + QList<float>(4800, 0.0f);
        const auto segments = m_transcriber.transcribe(samples, 16000, u"en"_s, sentences);
        QVERIFY(segments);
        QCOMPARE(segments->size(), 2);
        QCOMPARE(segments->at(0).text, u"remind mom today"_s);
        QCOMPARE(segments->at(1).text, u"email the office on friday"_s);
        const double pauseStart = double(first.size()) / 16000;
        QVERIFY(segments->at(0).end <= pauseStart + 0.05);
        QVERIFY(segments->at(1).start >= pauseStart + 0.75);
    }

    void otherLanguagesAreNotInstalled()
    {
        const auto refused = m_transcriber.transcribe(QList<float>(16000, 0.0f), 16000, u"ru"_s);
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, SystemSpeechTranscriber::TranscriberError::Case::LocaleNotInstalled);
        SystemSpeechTranscriber missing(u"/nonexistent"_s);
        QCOMPARE(missing.transcribe(QList<float>(16000, 0.0f), 16000, std::nullopt).error().kind,
                 SystemSpeechTranscriber::TranscriberError::Case::LocaleNotInstalled);
        // Under a tenth of a second is nothing to hear.
        QVERIFY(missing.transcribe(QList<float>(1600, 0.5f), 16000, u"ru"_s).value().isEmpty());
    }

    void longRecordingsAreCutAtTheirQuietestPoint()
    {
        // 100 s of noise with a silent tenth of a second 43 s in and 87.05 s in, each inside the
        // last four seconds before a 45-second mark.
        QList<float> samples(1600000);
        for (qsizetype index = 0; index < samples.size(); ++index)
            samples[index] = index % 2 ? 0.3f : -0.3f;
        for (const qsizetype quiet : {qsizetype(688000), qsizetype(1392800)})
            std::fill(samples.begin() + quiet, samples.begin() + quiet + 1600, 0.0f);
        const auto pieces = SystemSpeechTranscriber::pieceRanges(samples, 16000);
        QCOMPARE(pieces, (QList<std::pair<qint64, qint64>>{{0, 688800}, {688800, 1393600}, {1393600, 1600000}}));
    }
};

TALVOR_TEST_MAIN(SystemSpeechTranscriberTest)
#include "tst_systemspeechtranscriber.moc"

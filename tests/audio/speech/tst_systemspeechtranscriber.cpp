/*
 * Feeds synthesised speech, silence and noise at 16000 samples a second to SystemSpeechTranscriber
 * and checks the text and times it returns. With a grammar, the recogniser is held to the
 * sentences that grammar allows; without one, it uses its general model. Further tests check that
 * a missing language is an error while silence is an empty success, that SpeechActivity tells
 * sound from a quiet floor, and that pieceRanges cuts long recordings in their quiet places. Times
 * in segments are in seconds from the first sample, so leading silence shifts them.
 */
#include "audio/speech/SpeechActivity.h"
#include "audio/speech/SystemSpeechTranscriber.h"
#include "tests/support/SpokenText.h"
#include "tests/support/TestMain.h"

#include <QStringList>

#include <cmath>

using namespace talvor;
using namespace Qt::StringLiterals;
using talvor::test::spoken;

namespace {

// The three choices allow 3 × 3 × 3 = 27 sentences, one to an utterance. A sentence added to the
// test rows must be among them to be recognised word for word.
const QString grammar = uR"(#JSGF V1.0;
grammar tasks;
public <task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
)"_s;

} // namespace

// One transcriber serves the tests that need an English model, so a call must not leave anything
// behind that changes the next.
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
        // Beyond the 8000 samples of silence this demands more than half a second of speech, so a
        // synthesiser that gives nothing fails here and not in the comparison of text.
        QVERIFY(samples.size() > 16000);
        const auto segments = m_transcriber.transcribe(samples, 16000, u"en"_s, grammar);
        QVERIFY(segments);
        QCOMPARE(segments->size(), 1);
        QCOMPARE(segments->first().text, sentence);
        // The half second of silence before the speech is not part of it.
        QVERIFY(segments->first().start >= 0.3);
        QVERIFY(segments->first().end <= double(samples.size()) / 16000 + 0.01);
    }

    // Without a grammar the general model, mixed with the phrases a planner hears, takes these
    // sentences word for word; the general model alone heard none of them.
    void plannerSentencesAreHeardWithoutAGrammar_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::newRow("cancel") << u"cancel the team meeting this afternoon"_s;
        QTest::newRow("show") << u"show my reminders for this week"_s;
        QTest::newRow("add") << u"add a birthday party on saturday evening"_s;
        QTest::newRow("ask") << u"what do i have tomorrow afternoon"_s;
        QTest::newRow("create") << u"create a shopping list for the weekend"_s;
    }

    void plannerSentencesAreHeardWithoutAGrammar()
    {
        QFETCH(QString, sentence);
        const QList<float> samples = spoken(sentence);
        QVERIFY(!samples.isEmpty());
        const auto segments = m_transcriber.transcribe(samples, 16000, u"en"_s);
        QVERIFY(segments);
        QStringList heard;
        for (const SystemSpeechTranscriber::Segment &segment : *segments)
            heard.append(segment.text);
        // The model may split a sentence into several segments, so they are joined with blanks and
        // only the words count.
        QCOMPARE(heard.join(u' '), sentence);
    }

    void aPauseBetweenSentencesEndsASegment()
    {
        // Unlike the shared grammar, this one allows one or more tasks in a row, which two
        // sentences in one recording need.
        const QString sentences = uR"(#JSGF V1.0;
grammar tasks;
<task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
public <tasks> = <task>+;
)"_s;
        const QList<float> first = QList<float>(8000, 0.0f) + spoken(u"remind mom today"_s);
        // The pause is 12800 samples, or 0.8 s, and 0.3 s of silence follows the second sentence.
        const QList<float> samples = first + QList<float>(12800, 0.0f) + spoken(u"email the office on friday"_s)
                                     + QList<float>(4800, 0.0f);
        const auto segments = m_transcriber.transcribe(samples, 16000, u"en"_s, sentences);
        QVERIFY(segments);
        QCOMPARE(segments->size(), 2);
        QCOMPARE(segments->at(0).text, u"remind mom today"_s);
        QCOMPARE(segments->at(1).text, u"email the office on friday"_s);
        const double pauseStart = double(first.size()) / 16000;
        QVERIFY(segments->at(0).end <= pauseStart + 0.05);
        // The second sentence starts 0.8 s after the pause begins, so 0.75 leaves the same 0.05 s
        // of leeway as the check on the first one's end.
        QVERIFY(segments->at(1).start >= pauseStart + 0.75);
    }

    void otherLanguagesAreNotInstalled()
    {
        // A whole second of silence is passed on purpose: the missing language must be reported
        // even when there is nothing to hear.
        const auto refused = m_transcriber.transcribe(QList<float>(16000, 0.0f), 16000, u"ru"_s);
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, SystemSpeechTranscriber::TranscriberError::Case::LocaleNotInstalled);
        SystemSpeechTranscriber missing(u"/nonexistent"_s);
        // With no language named, a model directory that does not exist gives the same error.
        QCOMPARE(missing.transcribe(QList<float>(16000, 0.0f), 16000, std::nullopt).error().kind,
                 SystemSpeechTranscriber::TranscriberError::Case::LocaleNotInstalled);
        // Under a tenth of a second is nothing to hear.
        QVERIFY(missing.transcribe(QList<float>(1600, 0.5f), 16000, u"ru"_s).value().isEmpty());
    }

    // A muted or missing microphone gives digital silence or a faint noise floor; the
    // recogniser must hear nothing in either, also around a stretch that is spoken.
    void silenceAndFaintNoiseAreNoSpeech_data()
    {
        QTest::addColumn<double>("noiseLevel");
        QTest::newRow("digital silence") << 0.0;
        QTest::newRow("noise at -66 dBFS") << 0.0005;
        QTest::newRow("noise at -56 dBFS") << 0.0016;
    }

    void silenceAndFaintNoiseAreNoSpeech()
    {
        QFETCH(double, noiseLevel);
        QList<float> samples(16000 * 8);
        // The fixed seed makes the noise the same in every run, so a failure can be repeated.
        quint32 state = 12345;
        for (float &sample : samples) {
            state = state * 1664525u + 1013904223u;
            sample = float(noiseLevel * (double(state >> 8) / double(1u << 23) * 2.0 - 1.0) * std::sqrt(3.0));
        }
        // Both a named language and none are tried, as silence must come back as an empty success
        // either way, not as an error.
        for (const auto &language : {std::optional<QString>(u"en"_s), std::optional<QString>()}) {
            const auto heard = m_transcriber.transcribe(samples, 16000, language);
            QVERIFY(heard);
            QCOMPARE(heard->size(), 0);
        }
    }

    void soundAtAnyLevelOverTheFloorIsHeard_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<bool>("sound");
        QTest::newRow("spoken") << 1.0 << true;
        // A gain of 0.05 is about 26 dB down and must still count as sound; 0.002 in the next row
        // is about 54 dB down and must not.
        QTest::newRow("spoken far from the microphone") << 0.05 << true;
        QTest::newRow("under the floor") << 0.002 << false;
    }

    void soundAtAnyLevelOverTheFloorIsHeard()
    {
        QFETCH(double, gain);
        QFETCH(bool, sound);
        // A silent second comes first, so the sound has to be found later in the recording and not
        // just at its start.
        QList<float> samples = QList<float>(16000, 0.0f) + spoken(u"remind mom today"_s);
        for (float &sample : samples)
            sample = float(sample * gain);
        QCOMPARE(SpeechActivity::holdsSound(samples, 16000), sound);
        // A tenth of a second of sound inside silence is enough; a single click is not.
        QList<float> click(16000, 0.0f);
        // A single sample at full scale lasts 1/16000 s: loud, but far too short to be speech.
        click[8000] = 1.0f;
        QVERIFY(!SpeechActivity::holdsSound(click, 16000));
        // Comparisons with NaN are false, so a level test written the wrong way round would take
        // these samples for sound.
        QVERIFY(!SpeechActivity::holdsSound(QList<float>(16000, std::nanf("")), 16000));
    }

    void longRecordingsAreCutAtTheirQuietestPoint()
    {
        // 100 s of noise with a silent tenth of a second 43 s in and 87.05 s in, each inside the
        // last four seconds before a 45-second mark.
        QList<float> samples(1600000);
        // Alternating between 0.3 and -0.3 keeps the loudness the same everywhere, so the two
        // silent stretches are the only quiet places to choose.
        for (qsizetype index = 0; index < samples.size(); ++index)
            samples[index] = index % 2 ? 0.3f : -0.3f;
        // In samples, 43 × 16000 = 688000 and 87.05 × 16000 = 1392800.
        for (const qsizetype quiet : {qsizetype(688000), qsizetype(1392800)})
            std::fill(samples.begin() + quiet, samples.begin() + quiet + 1600, 0.0f);
        const auto pieces = SystemSpeechTranscriber::pieceRanges(samples, 16000);
        // Each cut falls in the middle of its 1600 silent samples: 688000 + 800 = 688800 and
        // 1392800 + 800 = 1393600. A piece ends where the next begins, so no sample is lost or
        // heard twice. The pieces last 43.05, 44.05 and 12.9 s, each under 45 s.
        QCOMPARE(pieces, (QList<std::pair<qint64, qint64>>{{0, 688800}, {688800, 1393600}, {1393600, 1600000}}));
    }
};

TALVOR_TEST_MAIN(SystemSpeechTranscriberTest)
#include "tst_systemspeechtranscriber.moc"

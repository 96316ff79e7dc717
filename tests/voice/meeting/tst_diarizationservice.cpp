#include "voice/meeting/DiarizationService.h"
#include "tests/support/TestMain.h"

#include <cmath>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

TranscriptionSegment segment(double start, double end, std::optional<QList<float>> features = std::nullopt,
                             QString text = u"words"_s)
{
    return {QUuid::createUuid(), std::move(text), start, end, {}, std::move(features)};
}

QStringList labelsOf(const QList<TranscriptionSegment> &segments)
{
    QStringList labels;
    for (const TranscriptionSegment &s : segments)
        labels.append(s.speakerLabel);
    return labels;
}

QString speaker(int number)
{
    return DiarizationService::speakerLabel(number);
}

// A voiced sound: a pulse-like wave at `pitch` Hz with a few harmonics, at `level`.
QList<float> voice(double pitch, double seconds, float level)
{
    QList<float> samples(qsizetype(seconds * 16000));
    for (qsizetype t = 0; t < samples.size(); ++t) {
        double value = 0;
        for (int harmonic = 1; harmonic <= 4; ++harmonic)
            value += std::sin(2 * M_PI * pitch * harmonic * double(t) / 16000.0) / harmonic;
        samples[t] = level * float(value / 2);
    }
    return samples;
}

// Features of two clearly different voices: a low, quiet one and a high, loud one.
QList<float> lowVoice(int variant)
{
    return {float(110 + variant), 3, 0.02f, -3.0f};
}
QList<float> highVoice(int variant)
{
    return {float(230 + variant), 6, 0.06f, -1.5f};
}

} // namespace

class DiarizationServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesAreDescribedByPitchCrossingsAndEnergy()
    {
        // Under one frame: the constant description.
        const QList<float> few(399, 0.5f);
        QCOMPARE(audioFrameFeatures(few.constData(), few.size()), (QList<float>{0, 0, 0, -10}));
        // Digital silence: no pitch, no crossings... all samples are >= 0, so none; the floor energy.
        const QList<float> silence(16000, 0.0f);
        const QList<float> quiet = audioFrameFeatures(silence.constData(), silence.size());
        QCOMPARE(quiet[0], 0.0f);
        QCOMPARE(quiet[1], 0.0f);
        QCOMPARE(quiet[2], 0.0f);
        QVERIFY(std::abs(quiet[3] - -13.815511f) < 1e-5f);
        // A steady 200 Hz tone: its pitch (lag 80), no spread, two crossings per period.
        QList<float> tone(16000);
        for (qsizetype t = 0; t < tone.size(); ++t)
            tone[t] = 0.5f * float(std::sin(2 * M_PI * 200 * double(t) / 16000.0 + 0.1));
        const QList<float> steady = audioFrameFeatures(tone.constData(), tone.size());
        QCOMPARE(steady[0], 200.0f);
        QCOMPARE(steady[1], 0.0f);
        QVERIFY(std::abs(steady[2] - 0.025f) < 0.003f);
        QVERIFY(std::abs(steady[3] - float(std::log(0.5 / std::sqrt(2.0)))) < 0.01f);
        // Frames too short or too weak have no pitch.
        QVERIFY(!framePitch(tone.constData(), 320));
        const QList<float> faint(400, 0.0f);
        QVERIFY(!framePitch(faint.constData(), faint.size()));
    }

    void tooFewFeaturesFallBackToPauses()
    {
        const DiarizationService service;
        QVERIFY(service.assignSpeakers({}, std::nullopt).isEmpty());
        // One featured segment: turns change after silences over 1.8 s, six speakers in a cycle.
        QList<TranscriptionSegment> segments{segment(0, 1, lowVoice(0)), segment(2.8, 3), segment(4.81, 5)};
        for (int i = 0; i < 6; ++i)
            segments.append(segment(10.0 * (i + 1), 10.0 * (i + 1) + 1));
        const QStringList labels = labelsOf(service.assignSpeakers(segments, 3));
        QCOMPARE(labels.mid(0, 3), (QStringList{speaker(1), speaker(1), speaker(2)}));
        QCOMPARE(labels.mid(3), (QStringList{speaker(3), speaker(4), speaker(5), speaker(6), speaker(1), speaker(2)}));
    }

    void aRequestedCountIsBounded_data()
    {
        QTest::addColumn<int>("segments");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<int>("distinctSpeakers");
        QTest::newRow("none below two") << 12 << qint64(0) << 1;
        QTest::newRow("one") << 12 << qint64(1) << 1;
        QTest::newRow("negative") << 12 << qint64(-4) << 1;
        QTest::newRow("two") << 12 << qint64(2) << 2;
        QTest::newRow("more than six") << 12 << qint64(9) << 6;
        // k-means puts every vector into one group when there are no more vectors than groups.
        QTest::newRow("as many as segments") << 4 << qint64(4) << 1;
    }
    void aRequestedCountIsBounded()
    {
        QFETCH(int, segments);
        QFETCH(qint64, requested);
        QFETCH(int, distinctSpeakers);
        // Segments of six well-separated voices in turn.
        QList<TranscriptionSegment> featured;
        for (int i = 0; i < segments; ++i)
            featured.append(segment(i, i + 0.5, QList<float>{float(80 + 60 * (i % 6)), 2, 0.02f * (i % 6 + 1), -2}));
        const QStringList labels = labelsOf(DiarizationService().assignSpeakers(featured, requested));
        QCOMPARE(QSet<QString>(labels.cbegin(), labels.cend()).size(), distinctSpeakers);
        QCOMPARE(labels.first(), speaker(1));
    }

    void twoVoicesAreToldApartAndNumberedInOrder()
    {
        // Alternating turns of a low and a high voice, computed from their audio.
        QList<float> audio;
        QList<TranscriptionSegment> segments;
        for (int turn = 0; turn < 8; ++turn) {
            const bool high = turn % 2 == 1;
            const double start = double(audio.size()) / 16000.0;
            audio.append(high ? voice(220 + turn, 1.0, 0.6f) : voice(110 + turn, 1.0, 0.2f));
            segments.append(segment(start, start + 1.0));
        }
        const DiarizationService service;
        const QList<TranscriptionSegment> labelled = service.labelSpeakers(segments, audio, 16000, std::nullopt);
        for (const TranscriptionSegment &s : labelled)
            QVERIFY(s.features && s.features->size() == 4);
        const QStringList expected{speaker(1), speaker(2), speaker(1), speaker(2),
                                   speaker(1), speaker(2), speaker(1), speaker(2)};
        QCOMPARE(labelsOf(labelled), expected);
        // Equal input, equal labels; only labels and features change.
        QCOMPARE(labelsOf(service.labelSpeakers(segments, audio, 16000, std::nullopt)), expected);
        QCOMPARE(labelled.first().id, segments.first().id);
        QCOMPARE(labelled.first().text, segments.first().text);
    }

    void closePitchesAreOneSpeaker_data()
    {
        QTest::addColumn<float>("second");
        QTest::addColumn<bool>("merged");
        QTest::newRow("30 Hz apart") << 150.0f << true;
        QTest::newRow("40 Hz apart") << 160.0f << false;
    }
    void closePitchesAreOneSpeaker()
    {
        QFETCH(float, second);
        QFETCH(bool, merged);
        const QList<QList<float>> raw{{120, 0, 0, 0}, {0, 0, 0, 0}, {second, 0, 0, 0}, {second, 0, 0, 0}};
        const QList<int> groups = mergeClustersByPitch({0, 0, 1, 1}, raw, 35);
        // An unvoiced member does not lower its group's mean pitch.
        QCOMPARE(groups[0], groups[1]);
        QCOMPARE(groups[2], groups[3]);
        QCOMPARE(groups[0] == groups[2], merged);
    }

    void theEstimateNeedsClearAndSizableGroups()
    {
        const DiarizationService service;
        // Two featured segments: one speaker.
        QCOMPARE(labelsOf(service.assignSpeakers({segment(0, 1, lowVoice(0)), segment(1, 2, highVoice(0))},
                                                 std::nullopt)),
                 (QStringList{speaker(1), speaker(1)}));
        // Two balanced, distinct groups: two speakers; a segment without features keeps its label.
        QList<TranscriptionSegment> segments;
        for (int i = 0; i < 10; ++i)
            segments.append(segment(i, i + 1, i < 5 ? lowVoice(i) : highVoice(i)));
        TranscriptionSegment unheard = segment(20, 21);
        unheard.speakerLabel = u"kept"_s;
        segments.insert(3, unheard);
        const QStringList labels = labelsOf(service.assignSpeakers(segments, std::nullopt));
        QCOMPARE(labels.at(3), u"kept"_s);
        QCOMPARE(labels.count(speaker(1)), 5);
        QCOMPARE(labels.count(speaker(2)), 5);
        // A lone outlier under 15 % of the segments never becomes a speaker of its own.
        QList<QList<float>> vectors;
        for (int i = 0; i < 12; ++i)
            vectors.append(i == 11 ? highVoice(0) : lowVoice(i % 3));
        QCOMPARE(service.estimateSpeakerCount(standardizeFeatures(vectors)), 1);
    }

    void adjacentTurnsOfOneSpeakerAreJoined()
    {
        QList<TranscriptionSegment> segments{segment(0, 1, lowVoice(0), u"Hello"_s), segment(1, 2, {}, u"there."_s),
                                             segment(3, 4, {}, u"Hi."_s), segment(5, 6, {}, u"Right."_s)};
        segments[0].speakerLabel = speaker(1);
        segments[1].speakerLabel = speaker(1);
        segments[2].speakerLabel = speaker(2);
        segments[3].speakerLabel = speaker(1);
        const QList<TranscriptionSegment> turns = DiarizationService::mergeAdjacentTurns(segments);
        QCOMPARE(turns.size(), 3);
        QCOMPARE(turns[0].text, u"Hello there."_s);
        QCOMPARE(turns[0].startTime, 0.0);
        QCOMPARE(turns[0].endTime, 2.0);
        QVERIFY(!turns[0].features);
        QVERIFY(turns[0].id != segments[0].id && turns[0].id != segments[1].id);
        QCOMPARE(turns[1], segments[2]);
        // Unlabelled segments are one turn too.
        QCOMPARE(DiarizationService::mergeAdjacentTurns({segment(0, 1), segment(2, 3)}).size(), 1);
    }
};

TALVOR_TEST_MAIN(DiarizationServiceTest)
#include "tst_diarizationservice.moc"

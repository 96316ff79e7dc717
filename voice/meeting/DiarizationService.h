#pragma once

#include "audio/speech/TranscriptionSegment.h"

#include <QList>

#include <optional>

namespace talvor {

// Speaker labels ("Speaker 1", "Speaker 2", ...) for the segments of a meeting transcript
// without a speaker model: each segment's audio is described by four numbers (mean pitch, its
// spread, zero-crossing rate, mean log energy), the descriptions are clustered by a seeded
// k-means, the count is estimated by silhouette when the user chose none, and turn-taking by
// pauses labels what is too little to cluster. Pure computation: equal input, equal labels.
class DiarizationService {
public:
    struct Config {
        // Most speakers told apart; also the cycle of the pause fallback.
        qint64 maxSpeakers = 6;
        // A silence longer than this (seconds) starts a new speaker in the pause fallback.
        double pauseThreshold = 1.8;
    };

    DiarizationService() = default;
    explicit DiarizationService(Config config) : m_config(config) {}

    const Config &config() const { return m_config; }

    // Computes every segment's features from its own stretch of `samples` (mono, times in
    // seconds from the first sample), then labels them as assignSpeakers does. A segment whose
    // range holds no sample keeps the features it had.
    QList<TranscriptionSegment> labelSpeakers(QList<TranscriptionSegment> segments, const QList<float> &samples,
                                              double sampleRate, std::optional<qint64> speakerCount) const;
    // Labels the segments from their stored features; only `speakerLabel` changes. Segments
    // without four features keep their label unless fewer than two have them, when all are
    // labelled by pauses.
    QList<TranscriptionSegment> assignSpeakers(QList<TranscriptionSegment> segments,
                                               std::optional<qint64> speakerCount) const;
    // Runs of equal labels joined into one turn: texts joined by a space, the earlier start,
    // the later end, a new id and no features.
    static QList<TranscriptionSegment> mergeAdjacentTurns(const QList<TranscriptionSegment> &segments);

    QList<TranscriptionSegment> labelByPauses(QList<TranscriptionSegment> segments) const;
    qint64 estimateSpeakerCount(const QList<QList<float>> &vectors) const;

    // "Speaker <number>" in the interface language.
    static QString speakerLabel(qint64 number);

private:
    Config m_config;
};

// The four speaker features of a run of 16 kHz samples; [0, 0, 0, -10] under 400 samples.
QList<float> audioFrameFeatures(const float *samples, qsizetype count);
// The pitch of one frame in Hz by autocorrelation over lags 40...320; none when unvoiced.
std::optional<float> framePitch(const float *frame, qsizetype count);
// Each dimension shifted to mean 0 and scaled to variance 1 (variance floored at 1e-6).
QList<QList<float>> standardizeFeatures(QList<QList<float>> vectors);
// The group (0...k-1) of every vector after seeded k-means++ and at most `rounds` rounds.
QList<int> kMeans(const QList<QList<float>> &vectors, int k, int rounds);
// The mean silhouette of a grouping; 0 when k is not below the number of vectors.
double silhouetteScore(const QList<QList<float>> &vectors, const QList<int> &groups, int k);
// Groups whose mean voiced pitch (feature 0 of `raw`) differs by less than `gapHz` joined.
QList<int> mergeClustersByPitch(const QList<int> &groups, const QList<QList<float>> &raw, float gapHz);

} // namespace talvor

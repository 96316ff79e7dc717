/*
 * Gathers the runs' text in a pending buffer and flushes it as a segment at a sentence end, before
 * a long enough pause and after the last run. The flush and the loop share that buffer and the
 * segment's start and end times. When no segment comes out, the joined text of the runs is
 * returned over the whole range.
 */
#include "audio/speech/SpeechRuns.h"

#include <algorithm>

namespace talvor {

namespace {

constexpr double shortestPause = 0.115;
constexpr double shortestSegment = 0.8;

bool endsSentence(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    static const QString ends = QStringLiteral(u".!?\u3002\uFF01\uFF1F");
    return ends.contains(trimmed.back());
}

bool hasLetterOrDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

QList<SystemSpeechTranscriber::Segment> speechSegments(const QList<SpeechRun> &runs, double rangeStart,
                                                       double rangeEnd)
{
    using Segment = SystemSpeechTranscriber::Segment;
    const auto whole = [&] {
        QString text;
        for (const SpeechRun &run : runs)
            text += run.text;
        return QList<Segment>{{text.trimmed(), rangeStart, rangeEnd}};
    };
    if (std::none_of(runs.begin(), runs.end(), [](const SpeechRun &run) { return run.range.has_value(); }))
        return whole();

    QList<Segment> segments;
    QString pending;
    double segmentStart = rangeStart;
    double segmentEnd = rangeStart;
    double previousEnd = rangeStart;
    const auto flush = [&] {
        const QString text = pending.trimmed();
        // Text of punctuation alone is dropped here, not carried into the next segment.
        if (hasLetterOrDigit(text))
            segments.append({text, segmentStart, segmentEnd});
        pending.clear();
    };
    for (const SpeechRun &run : runs) {
        if (!run.range) {
            // A sentence end without a time of its own ends nothing.
            pending += run.text;
            continue;
        }
        const auto [start, end] = *run.range;
        // Tested before the run's text is added, so that the run opens the next segment. With a
        // segment begun at 0.1 s and last heard at 1.0 s, a run starting at 1.2 s cuts: the pause
        // is 0.2 s, after 0.9 s of speech.
        if (!pending.isEmpty() && start - previousEnd >= shortestPause && previousEnd - segmentStart >= shortestSegment)
            flush();
        if (pending.isEmpty())
            segmentStart = start;
        pending += run.text;
        segmentEnd = previousEnd = end;
        if (endsSentence(run.text))
            flush();
    }
    flush();
    return segments.isEmpty() ? whole() : segments;
}

} // namespace talvor

#pragma once

#include "audio/speech/SystemSpeechTranscriber.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace talvor {

// One piece of a recognised result: its text (spaces included) and, when the recogniser knows
// it, where it was heard, in seconds.
struct SpeechRun {
    QString text;
    std::optional<std::pair<double, double>> range;
};

// Cuts one recognised result into segments: a segment ends at a sentence end (".", "!", "?"
// and their full-width forms; not an ellipsis) of a timed run, and before a pause of at least
// 0.115 s once it is 0.8 s long. Pieces without letters or digits are dropped; a result
// without timed runs, or without a piece to keep, is one segment over its whole range.
QList<SystemSpeechTranscriber::Segment> speechSegments(const QList<SpeechRun> &runs, double rangeStart,
                                                       double rangeEnd);

} // namespace talvor

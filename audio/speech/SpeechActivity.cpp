/*
 * Counts 20 ms frames that are loud enough and answers true as soon as there are enough of them;
 * they need not be adjacent.
 */
#include "audio/speech/SpeechActivity.h"

#include <algorithm>
#include <cmath>

namespace talvor {

bool SpeechActivity::holdsSound(const QList<float> &samples, double sampleRate, qsizetype from, qsizetype to)
{
    // A negative or too large end means the end of the samples; the start is then held within [0,
    // to], so an empty stretch answers false.
    if (to < 0 || to > samples.size())
        to = samples.size();
    from = std::clamp<qsizetype>(from, 0, to);
    // At 16 kHz a frame is 320 samples, and five are needed.
    const qsizetype frame = std::max<qsizetype>(1, qsizetype(sampleRate / 50));
    const qsizetype framesNeeded = std::max<qsizetype>(1, qsizetype(std::ceil(shortestSoundSeconds * 50)));
    // Compared as a sum of squares, so that no frame needs a square root.
    const double frameThreshold = soundLevel * soundLevel;
    qsizetype soundFrames = 0;
    for (qsizetype start = from; start < to; start += frame) {
        const qsizetype end = std::min(start + frame, to);
        double energy = 0;
        for (qsizetype index = start; index < end; ++index) {
            const float value = samples[index];
            if (!std::isnan(value))
                energy += double(value) * double(value);
        }
        // The threshold grows with the frame's real length, so a short last frame is judged by its
        // level too.
        if (energy >= frameThreshold * double(end - start) && ++soundFrames >= framesNeeded)
            return true;
    }
    return false;
}

} // namespace talvor

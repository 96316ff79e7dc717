#pragma once

#include <QList>

namespace talvor {

// Whether a stretch of audio holds any sound a recogniser should be given. Recognisers hear
// words in digital silence and in the faint noise of a muted or missing microphone ("dog"),
// so such a stretch is never passed to one: it is heard as no speech at all.
class SpeechActivity {
public:
    // A 20 ms frame is sound when its level reaches -50 dBFS, well under quiet speech into a
    // laptop's microphone and over the noise of a muted one.
    static constexpr double soundLevel = 0.0031623;
    // The least sound a stretch must hold: a tenth of a second, under any spoken word.
    static constexpr double shortestSoundSeconds = 0.1;

    // Samples in [-1, 1] over [from, to) of `samples`; NaN counts as silence.
    static bool holdsSound(const QList<float> &samples, double sampleRate, qsizetype from = 0, qsizetype to = -1);
};

} // namespace talvor

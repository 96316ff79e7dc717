#pragma once

#include <QList>

#include <cmath>

namespace talvor::test {

// `count` samples of a 440 Hz tone at half scale, 16 kHz mono: sound that is no speech.
inline QList<float> tone(qsizetype count)
{
    QList<float> samples(count);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 16000));
    return samples;
}

} // namespace talvor::test

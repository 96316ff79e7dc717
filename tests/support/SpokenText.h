/*
 * Has espeak-ng write a temporary WAV file, decodes it and resamples it, blocking the caller for
 * up to 30 seconds.
 */
#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

namespace talvor::test {

// `text` spoken by espeak-ng, as 16 kHz mono samples (espeak-ng writes 16-bit WAV at its own
// rate, which is resampled linearly here); empty when espeak-ng failed.
inline QList<float> spoken(const QString &text, const QString &voice = QStringLiteral("en-us"))
{
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("speech.wav"));
    QProcess speaker;
    speaker.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-s"),
                                                QStringLiteral("150"), QStringLiteral("-w"), wav, text});
    if (!speaker.waitForFinished(30000) || speaker.exitCode() != 0)
        return {};
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A plain WAV header takes 44 bytes; this also covers the read of the rate at byte 24.
    if (bytes.size() < 44)
        return {};
    const quint32 rate = qFromLittleEndian<quint32>(bytes.constData() + 24);
    // Skips the chunk's four-letter tag and its four-byte size.
    const qsizetype data = bytes.indexOf("data") + 8;
    QList<float> source;
    // Scales to the range from -1 up to just below 1: 16384 becomes 0.5.
    for (qsizetype at = data; at + 1 < bytes.size(); at += 2)
        source.append(float(qFromLittleEndian<qint16>(bytes.constData() + at)) / 32768.0f);
    QList<float> samples;
    const double step = double(rate) / 16000.0;
    // At 22050 Hz the step is about 1.378, so the second sample mixes 62% of source[1] with 38% of
    // source[2]. The bound keeps index + 1 inside the list.
    for (double position = 0; position + 1 < source.size(); position += step) {
        const qsizetype index = qsizetype(position);
        const float fraction = float(position - double(index));
        samples.append(source[index] * (1 - fraction) + source[index + 1] * fraction);
    }
    return samples;
}

} // namespace talvor::test

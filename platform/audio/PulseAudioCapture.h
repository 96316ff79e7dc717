#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace talvor {

// Which sound a capture records: the microphone (the sound server's default source) or the
// computer's own output (the monitor of its default sink).
enum class CapturedSound { Microphone, SystemOutput };

// Why the sound server could not record, in the interface language, for its error code: "the
// sound server (PulseAudio or PipeWire) is not running." for a refused connection.
QString pulseFailureReason(int error);

// Records one sound of the desktop's sound server (PulseAudio, or PipeWire through its
// PulseAudio service) as 32-bit float samples, mono, 16,000 per second; the server converts
// from the device's own format. Buffers of 100 ms arrive on a reading thread of the capture's
// own, in order; they are never delivered after stop() returned.
class PulseAudioCapture {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int bufferSamples = 1600;

    using BufferHandler = std::function<void(QList<float> samples)>;
    // The server ended the stream; the text says why. Nothing is delivered after it.
    using FailureHandler = std::function<void(QString description)>;

    PulseAudioCapture(CapturedSound sound, QString streamName);
    // Stops.
    ~PulseAudioCapture();
    PulseAudioCapture(const PulseAudioCapture &) = delete;
    PulseAudioCapture &operator=(const PulseAudioCapture &) = delete;

    // Connects to the sound server and starts reading. Fails with a description when the
    // server cannot be reached or the device cannot be opened; nothing runs then.
    Result<void, QString> start(BufferHandler onBuffer, FailureHandler onFailure);
    // Ends the stream and waits until no handler runs. Safe when never started.
    void stop();
    bool isRunning() const;

    class Reader;

private:
    CapturedSound m_sound;
    QString m_streamName;
    std::unique_ptr<Reader> m_reader;
};

} // namespace talvor

#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

namespace talvor {

// Between the capture and its module (PulseModule.cpp), which alone links the sound server's
// client library: the program loads it at the first recording.

// One record stream on the client library's own thread; its end stops it and waits until no
// handler runs.
class PulseStream {
public:
    virtual ~PulseStream() = default;
};

struct PulseCalls {
    // Connects and waits until the stream records; none, with the server's error code in
    // `error`, when it cannot. Buffers of `bufferSamples` go to `onBuffer`, and the code of a
    // failure after the start to `onLost`, once, on the library's thread.
    std::unique_ptr<PulseStream> (*open)(const char *device, const QByteArray &streamName, int sampleRate,
                                         int bufferSamples, std::function<void(QList<float>)> onBuffer,
                                         std::function<void(int)> onLost, int &error);
};

using PulseModuleCalls = const PulseCalls *();
inline constexpr char pulseCallsEntry[] = "talvor_pulse_calls";

} // namespace talvor

#pragma once

#include "audio/recovery/AudioChunkSink.h"
#include "audio/speech/AudioRecorder.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace talvor {

namespace detail {

// The outcome of the one stop of a capture, announced once to every caller that waits for it.
class CaptureStopOutcome : public QObject {
    Q_OBJECT

public:
    bool begun = false;
    std::optional<Result<void, AudioFailure>> outcome;

Q_SIGNALS:
    void ended();
};

} // namespace detail

// Records the computer's own sound output during a meeting (the monitor of the sound server's
// default sink) into the system-audio track's sink, which it holds for its whole life. It is
// started once and stopped once: any number of callers may stop it, before, during or after
// the start, and all of them get the one outcome of finishing the sink. A failure of the sound
// server is recorded on the sink, which the meeting recorder polls. Dropped without a stop, it
// still ends the capture and finishes the track in the background. Main thread.
class SystemAudioCapture {
public:
    explicit SystemAudioCapture(std::shared_ptr<AudioChunkSink> sink);
    ~SystemAudioCapture();
    SystemAudioCapture(const SystemAudioCapture &) = delete;
    SystemAudioCapture &operator=(const SystemAudioCapture &) = delete;

    // Starts feeding the sink. Fails when the sound server refuses, and after a stop (the
    // capture is then over for good), also one that came while the server was being reached.
    QCoro::Task<Result<void, AudioFailure>> start();
    // Ends the capture and finishes the sink, once; the outcome is the sink's first failure,
    // else the store's.
    QCoro::Task<Result<void, AudioFailure>> stop();

    const std::shared_ptr<AudioChunkSink> &sink() const { return m_sink; }

    // What start() answers once the capture was stopped.
    static AudioFailure stoppedFailure();

private:
    // Ends the capture, once; no buffer is delivered after it returns.
    void shutdown();

    std::shared_ptr<AudioChunkSink> m_sink;
    AudioRecorder m_recorder{CapturedSound::SystemOutput};
    bool m_stopRequested = false;
    std::shared_ptr<detail::CaptureStopOutcome> m_stop = std::make_shared<detail::CaptureStopOutcome>();
};

} // namespace talvor

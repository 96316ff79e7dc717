#include "audio/speech/SystemAudioCapture.h"

#include "core/LocalizedText.h"

#include <QCoroSignal>

#include <tuple>
#include <utility>

namespace talvor {

SystemAudioCapture::SystemAudioCapture(std::shared_ptr<AudioChunkSink> sink)
    : m_sink(std::move(sink))
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    if (m_stop->begun)
        return;
    shutdown();
    // The track is finished even when nobody stopped the capture; the task holds the sink.
    QCoro::Task<> detached = [](std::shared_ptr<AudioChunkSink> sink) -> QCoro::Task<> {
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        std::ignore = co_await finishing; // nobody is left to hear of a failure
    }(m_sink);
    Q_UNUSED(detached);
}

AudioFailure SystemAudioCapture::stoppedFailure()
{
    return AudioSourceError{localized(u"Запись звука компьютера уже остановлена.",
                                      u"Recording of the computer's sound was already stopped.")};
}

QCoro::Task<Result<void, AudioFailure>> SystemAudioCapture::start()
{
    if (m_stopRequested)
        co_return Failure{stoppedFailure()};
    QCoro::Task<Result<void, AudioFailure>> starting = m_recorder.start(m_sink);
    Result<void, AudioFailure> started = co_await starting;
    co_return started;
}

void SystemAudioCapture::shutdown()
{
    if (std::exchange(m_stopRequested, true))
        return;
    // Joins the capture's reading thread, so the last append comes before the finish. The
    // recorder hands back the sink, which stays held here.
    m_recorder.stop();
}

QCoro::Task<Result<void, AudioFailure>> SystemAudioCapture::stop()
{
    const std::shared_ptr<detail::CaptureStopOutcome> state = m_stop;
    if (!state->begun) {
        state->begun = true;
        shutdown();
        const std::shared_ptr<AudioChunkSink> sink = m_sink;
        QCoro::Task<Result<void, AudioFailure>> finishing = sink->finish();
        Result<void, AudioFailure> finished = co_await finishing;
        state->outcome = std::move(finished);
        Q_EMIT state->ended();
    } else if (!state->outcome) {
        auto ended = qCoro(state.get(), &detail::CaptureStopOutcome::ended);
        co_await ended;
    }
    Result<void, AudioFailure> outcome = *state->outcome;
    co_return outcome;
}

} // namespace talvor

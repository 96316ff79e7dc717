#include "audio/speech/AudioRecorder.h"

#include "core/LocalizedText.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <mutex>
#include <utility>

namespace talvor {

// What the recorder and its starts share: a start that is still waiting for the sound server
// outlives a stop, and the recorder too.
struct AudioRecorder::Shared {
    CapturedSound sound;
    QString streamName;
    std::mutex lock;
    // Grows at every stop, so that a start begun before it knows it came too late.
    quint64 generation = 0;
    std::shared_ptr<PulseAudioCapture> capture;
    std::shared_ptr<AudioChunkSink> sink;
};

namespace {

struct OpenedCapture {
    std::shared_ptr<PulseAudioCapture> capture;
    Result<void, QString> started;
};

// The threads that reach the sound server. A frozen server holds each connect for the client
// library's 30 seconds; on the shared pool, a few starts and cancels would stall the rest of
// the program's work behind them.
QThreadPool &connectPool()
{
    static QThreadPool pool;
    return pool;
}

// Connects on a worker thread and installs the capture unless a stop came meanwhile.
QCoro::Task<Result<void, AudioFailure>> startCapture(std::shared_ptr<AudioRecorder::Shared> shared,
                                                     std::shared_ptr<AudioChunkSink> sink)
{
    quint64 generation = 0;
    {
        std::lock_guard guard(shared->lock);
        generation = shared->generation;
    }
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QFuture<OpenedCapture> opening = QtConcurrent::run(&connectPool(), [sound = shared->sound, name = shared->streamName, sink] {
        auto capture = std::make_shared<PulseAudioCapture>(sound, name);
        // The sink stays held by the start until the capture is installed or stopped.
        AudioChunkSink *target = sink.get();
        Result<void, QString> started = capture->start(
            [target](QList<float> samples) { target->append(std::move(samples)); },
            [target](QString description) { target->fail(AudioSourceError{std::move(description)}); });
        return OpenedCapture{std::move(capture), std::move(started)};
    });
    OpenedCapture opened = co_await opening;
    if (!opened.started)
        co_return Failure{AudioFailure(AudioSourceError{opened.started.error()})};
    {
        std::lock_guard guard(shared->lock);
        if (shared->generation == generation) {
            shared->capture = std::move(opened.capture);
            shared->sink = std::move(sink);
            co_return {};
        }
    }
    // Joins the capture's reading thread: nothing reaches the sink after this.
    opened.capture->stop();
    co_return Failure{AudioRecorder::stoppedBeforeStartFailure()};
}

} // namespace

AudioRecorder::AudioRecorder(CapturedSound sound)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->sound = sound;
    m_shared->streamName = sound == CapturedSound::Microphone ? QStringLiteral("Dictation") : QStringLiteral("System audio");
}

AudioRecorder::~AudioRecorder()
{
    stop();
}

AudioFailure AudioRecorder::stoppedBeforeStartFailure()
{
    return AudioSourceError{localized(u"Запись остановлена раньше, чем ответил звуковой сервер.",
                                      u"The recording was stopped before the sound server answered.")};
}

QCoro::Task<Result<void, AudioFailure>> AudioRecorder::start(std::shared_ptr<AudioChunkSink> sink)
{
    stop();
    return startCapture(m_shared, std::move(sink));
}

std::shared_ptr<AudioChunkSink> AudioRecorder::stop()
{
    std::shared_ptr<PulseAudioCapture> capture;
    std::shared_ptr<AudioChunkSink> sink;
    {
        std::lock_guard guard(m_shared->lock);
        ++m_shared->generation;
        capture = std::exchange(m_shared->capture, nullptr);
        sink = std::exchange(m_shared->sink, nullptr);
    }
    // The capture's thread has ended when this returns, so no handler still uses the sink.
    if (capture)
        capture->stop();
    return sink;
}

std::shared_ptr<AudioChunkSink> AudioRecorder::currentSink() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->sink;
}

} // namespace talvor

// The sound server's module: the one file that links the client library (and its sound file
// and D-Bus libraries), loaded at the first recording.
#include "platform/audio/internal/PulseModule.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace talvor {
namespace {

// The code of a failure: never "no error", which the server's state may leave behind.
int failed(int code)
{
    return code == PA_OK ? int(PA_ERR_UNKNOWN) : code;
}

// The connection and the record stream, run by the client library's own thread, which is the
// thread the handlers run on. Samples are gathered into buffers of 100 ms.
class Reader final : public PulseStream {
public:
    Reader(int sampleRate, int bufferSamples, std::function<void(QList<float>)> onBuffer, std::function<void(int)> onLost)
        : m_sampleRate(sampleRate), m_bufferSamples(bufferSamples), m_onBuffer(std::move(onBuffer)),
          m_onLost(std::move(onLost))
    {
    }

    ~Reader() override
    {
        // Without a loop nothing else was created. Otherwise this also cleans up after an open()
        // that failed halfway, so the stream and the context are each tested.
        if (!m_loop)
            return;
        // The lock keeps the callbacks out while the stream and context are taken down. m_stopping
        // is set first because disconnecting changes their states, and those changes must not be
        // reported as a loss. The lock has to be released before the loop is stopped: the
        // library's thread needs it to finish, and joining it while holding the lock would
        // deadlock.
        pa_threaded_mainloop_lock(m_loop);
        m_stopping = true;
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_unlock(m_loop);
        // Joins the library's thread: no handler runs once this returns.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    // Connects and waits until the stream records or fails.
    int open(const char *device, const QByteArray &streamName)
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return int(PA_ERR_INTERNAL);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Talvor");
        if (!m_context)
            return int(PA_ERR_INTERNAL);
        pa_context_set_state_callback(m_context, &Reader::contextChanged, this);
        // Without autospawn a missing server is an error instead of being started by the library.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return failed(pa_context_errno(m_context));
        // Taken before the thread starts, so that no state change can slip in between reading a
        // state and waiting for the next one.
        pa_threaded_mainloop_lock(m_loop);
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return int(PA_ERR_INTERNAL);
        }
        const int opened = waitForStream(device, streamName);
        pa_threaded_mainloop_unlock(m_loop);
        return opened;
    }

private:
    // Loop locked.
    int waitForStream(const char *device, const QByteArray &streamName)
    {
        // The wait releases the lock while it sleeps and takes it again before returning. A
        // wake-up only means that something changed, so the state is read anew each time.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                return failed(pa_context_errno(m_context));
            pa_threaded_mainloop_wait(m_loop);
        }
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(m_sampleRate), 1};
        m_stream = pa_stream_new(m_context, streamName.constData(), &format, nullptr);
        if (!m_stream)
            return failed(pa_context_errno(m_context));
        pa_stream_set_state_callback(m_stream, &Reader::streamChanged, this);
        pa_stream_set_read_callback(m_stream, &Reader::readable, this);
        pa_buffer_attr buffering;
        // All bits set means "server's default" in each of these fields. Only the fragment size is
        // chosen: 1600 samples of 4 bytes make 6400 bytes, or 100 ms at 16,000 samples per second.
        std::memset(&buffering, 0xff, sizeof buffering);
        buffering.fragsize = uint32_t(m_bufferSamples * sizeof(float));
        if (pa_stream_connect_record(m_stream, device, &buffering, PA_STREAM_ADJUST_LATENCY) < 0)
            return failed(pa_context_errno(m_context));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                return PA_OK;
            if (!PA_STREAM_IS_GOOD(state))
                return failed(pa_context_errno(m_context));
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    // Runs on the library's thread with the loop locked, as the other callbacks do. Until
    // m_running is set, a failure is left to waitForStream, which the signal wakes; after that it
    // goes to lost().
    static void contextChanged(pa_context *context, void *self)
    {
        auto *reader = static_cast<Reader *>(self);
        if (reader->m_running && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            reader->lost(pa_context_errno(context));
        pa_threaded_mainloop_signal(reader->m_loop, 0);
    }

    static void streamChanged(pa_stream *stream, void *self)
    {
        auto *reader = static_cast<Reader *>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // From here on a failure is a loss of a running recording and no longer a failed open().
        if (state == PA_STREAM_READY)
            reader->m_running = true;
        else if (reader->m_running && !PA_STREAM_IS_GOOD(state))
            reader->lost(pa_context_errno(pa_stream_get_context(stream)));
        pa_threaded_mainloop_signal(reader->m_loop, 0);
    }

    static void readable(pa_stream *stream, size_t, void *self)
    {
        auto *reader = static_cast<Reader *>(self);
        const void *data = nullptr;
        size_t bytes = 0;
        // A peek that gives zero bytes means the buffer is empty, and then nothing may be dropped.
        // A fragment that was peeked, hole or not, must be dropped, or the next peek would return
        // it again.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            // A hole (no data) is silence.
            const qsizetype count = qsizetype(bytes / sizeof(float));
            if (data)
                reader->take(static_cast<const float *>(data), count);
            else
                reader->take(nullptr, count);
            pa_stream_drop(stream);
        }
    }

    // Cuts fragments of whatever size into buffers of exactly m_bufferSamples; null samples stand
    // for silence. With 1000 samples pending and 2000 arriving, 600 complete a buffer that is
    // delivered, and the other 1400 stay pending. A remainder that never fills a buffer is
    // discarded with the reader.
    void take(const float *samples, qsizetype count)
    {
        while (count > 0 && !m_stopping) {
            const qsizetype room = m_bufferSamples - m_pending.size();
            const qsizetype taken = std::min(room, count);
            const qsizetype at = m_pending.size();
            // The new places are zeroed, so a hole needs no further work: its samples are already
            // silent.
            m_pending.resize(at + taken, 0.0f);
            if (samples) {
                std::memcpy(m_pending.data() + at, samples, size_t(taken) * sizeof(float));
                samples += taken;
            }
            count -= taken;
            if (m_pending.size() == m_bufferSamples) {
                m_onBuffer(std::move(m_pending));
                // A moved-from list has no guaranteed content, and the next pass relies on its
                // size being zero.
                m_pending = QList<float>();
                m_pending.reserve(m_bufferSamples);
            }
        }
    }

    // A broken connection can fail both the context and the stream, so m_failed lets only the
    // first report through.
    void lost(int error)
    {
        if (m_stopping || m_failed)
            return;
        m_failed = true;
        m_onLost(error);
    }

    const int m_sampleRate;
    const int m_bufferSamples;
    std::function<void(QList<float>)> m_onBuffer;
    std::function<void(int)> m_onLost;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QList<float> m_pending;
    bool m_running = false;
    // Written under the loop's lock, which the callbacks also run under.
    bool m_stopping = false;
    bool m_failed = false;
};

// Returns null with the reason in `error`, or a recording stream with `error` set to PA_OK. On
// failure the reader's destructor releases whatever had been set up.
std::unique_ptr<PulseStream> open(const char *device, const QByteArray &streamName, int sampleRate, int bufferSamples,
                                  std::function<void(QList<float>)> onBuffer, std::function<void(int)> onLost, int &error)
{
    auto reader = std::make_unique<Reader>(sampleRate, bufferSamples, std::move(onBuffer), std::move(onLost));
    error = reader->open(device, streamName);
    if (error != PA_OK)
        return nullptr;
    return reader;
}

const PulseCalls calls{&open};

} // namespace
} // namespace talvor

// C linkage keeps the symbol's name unmangled, so it can be looked up by name once the module is
// loaded. The table is static: the pointer stays valid as long as the module is loaded, and the
// caller must not free it.
extern "C" Q_DECL_EXPORT const talvor::PulseCalls *talvor_pulse_calls()
{
    return &talvor::calls;
}

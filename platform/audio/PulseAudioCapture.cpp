/*
 * Opens a recording through a separately loaded module and turns its failures into texts for the
 * user. start() gets the module's table of calls, opens a stream with it and keeps the stream in
 * m_reader; stop() destroys that stream, which ends the recording. The handlers run on the client
 * library's thread, not on the caller's, so neither start() nor stop() may be called from inside
 * them: destroying the stream joins that thread.
 */
#include "platform/audio/PulseAudioCapture.h"

#include "core/LocalizedText.h"
#include "core/ProgramModule.h"
#include "platform/audio/internal/PulseModule.h"

#include <pulse/def.h>

namespace talvor {

namespace {

// The module's calls, loaded at the first recording; its loader's reason when it cannot be.
const Result<const PulseCalls *, QString> &moduleCalls()
{
    // Initialised once per process, so a failed load is remembered as well: later recordings get
    // the same reason without another attempt.
    static const Result<const PulseCalls *, QString> calls = []() -> Result<const PulseCalls *, QString> {
        Result<PulseModuleCalls *, QString> entry =
            programModuleFunction<PulseModuleCalls>(QStringLiteral(TALVOR_PULSE_MODULE_PATH), pulseCallsEntry);
        if (!entry)
            return Failure{entry.error()};
        return entry.value()();
    }();
    return calls;
}

} // namespace

// Each text is the tail of a longer message, hence the lower-case start and the full stop. For
// PA_ERR_BUSY, start() gives "Could not open the microphone: the recording device is busy."
QString pulseFailureReason(int error)
{
    // The sound server's own texts are English only.
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
        return localized(u"звуковой сервер (PulseAudio или PipeWire) не запущен.",
                         u"the sound server (PulseAudio or PipeWire) is not running.");
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return localized(u"связь со звуковым сервером прервалась.", u"the connection to the sound server was cut.");
    case PA_ERR_TIMEOUT:
        return localized(u"звуковой сервер не ответил вовремя.", u"the sound server did not answer in time.");
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return localized(u"звуковой сервер отказал в доступе.", u"the sound server refused access.");
    case PA_ERR_NOENTITY:
        return localized(u"устройство записи не найдено.", u"no recording device was found.");
    case PA_ERR_BUSY:
        return localized(u"устройство записи занято.", u"the recording device is busy.");
    default:
        return localizedFormat(u"звуковой сервер сообщил об ошибке %d.", u"the sound server reported error %d.",
                               {qint64(error)});
    }
}

// Keeps the module's stream type out of the public header, which only declares this class.
class PulseAudioCapture::Reader {
public:
    std::unique_ptr<PulseStream> stream;
};

PulseAudioCapture::PulseAudioCapture(CapturedSound sound, QString streamName)
    : m_sound(sound), m_streamName(std::move(streamName))
{
}

PulseAudioCapture::~PulseAudioCapture()
{
    stop();
}

Result<void, QString> PulseAudioCapture::start(BufferHandler onBuffer, FailureHandler onFailure)
{
    // A running capture ends first, so its handlers are finished before the new stream opens.
    stop();
    // These are names the sound server resolves itself, so the current default device is used
    // without asking for its name.
    const char *device = m_sound == CapturedSound::Microphone ? "@DEFAULT_SOURCE@" : "@DEFAULT_MONITOR@";
    const Result<const PulseCalls *, QString> &calls = moduleCalls();
    std::unique_ptr<PulseStream> stream;
    QString detail;
    if (!calls) {
        detail = calls.error();
    } else {
        const PulseCalls &server = *calls.value();
        int error = 0;
        stream = server.open(
            device, m_streamName.toUtf8(), sampleRate, bufferSamples, std::move(onBuffer),
            [onFailure = std::move(onFailure)](int lost) {
                onFailure(localizedFormat(u"Звуковой сервер остановил запись: %@",
                                          u"The sound server stopped the recording: %@", {pulseFailureReason(lost)}));
            },
            error);
        if (!stream)
            detail = pulseFailureReason(error);
    }
    if (!stream) {
        return Failure{m_sound == CapturedSound::Microphone
                           ? localizedFormat(u"Не удалось открыть микрофон: %@", u"Could not open the microphone: %@",
                                             {detail})
                           : localizedFormat(u"Не удалось записать звук компьютера: %@",
                                             u"Could not record the computer's sound: %@", {detail})};
    }
    // Reached only with an open stream. Its thread is already running, so the first buffers can
    // arrive before start() returns.
    m_reader = std::make_unique<Reader>(Reader{std::move(stream)});
    return {};
}

void PulseAudioCapture::stop()
{
    m_reader.reset();
}

bool PulseAudioCapture::isRunning() const
{
    // Tells whether a stream is held. One that the server ended still counts until stop() or the
    // next start().
    return m_reader != nullptr;
}

} // namespace talvor

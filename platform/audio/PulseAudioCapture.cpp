#include "platform/audio/PulseAudioCapture.h"

#include "core/LocalizedText.h"
#include "core/ProgramModule.h"
#include "platform/audio/internal/PulseModule.h"

namespace talvor {

namespace {

// The module's calls, loaded at the first recording; its loader's reason when it cannot be.
const Result<const PulseCalls *, QString> &moduleCalls()
{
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
    stop();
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
            [onFailure = std::move(onFailure), errorText = server.errorText](int lost) {
                onFailure(localizedFormat(u"Звуковой сервер остановил запись: %@",
                                          u"The sound server stopped the recording: %@",
                                          {QString::fromUtf8(errorText(lost))}));
            },
            error);
        if (!stream)
            detail = QString::fromUtf8(server.errorText(error));
    }
    if (!stream) {
        return Failure{m_sound == CapturedSound::Microphone
                           ? localizedFormat(u"Не удалось открыть микрофон: %@", u"Could not open the microphone: %@",
                                             {detail})
                           : localizedFormat(u"Не удалось записать звук компьютера: %@",
                                             u"Could not record the computer's sound: %@", {detail})};
    }
    m_reader = std::make_unique<Reader>(Reader{std::move(stream)});
    return {};
}

void PulseAudioCapture::stop()
{
    m_reader.reset();
}

bool PulseAudioCapture::isRunning() const
{
    return m_reader != nullptr;
}

} // namespace talvor

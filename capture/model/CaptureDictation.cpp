/*
 * Drives a dictation source for one view and tracks the ids of texts whose recordings are still to
 * be settled. The button starts a recording or runs the stop coroutine, which waits for the text,
 * settles or keeps its id according to the purpose, and then emits it. Kept ids leave the list
 * through a commit or an abandon. The source and the view can each go during a wait, so the
 * coroutines hold guarded pointers and test them again afterwards.
 */
#include "capture/model/CaptureDictation.h"

#include "core/LocalizedText.h"

#include <tuple>
#include <utility>

namespace talvor {

namespace {

// Each given up or committed in order, each awaited before the next; the source may go meanwhile.
QCoro::Task<> settle(QPointer<DictationSource> source, QList<QUuid> ids, bool commit)
{
    for (const QUuid &id : ids) {
        if (!source)
            co_return;
        QCoro::Task<> settling = commit ? source->commit(id) : source->abandon(id);
        co_await settling;
    }
}

} // namespace

CaptureDictation::CaptureDictation(DictationSource *source, std::function<std::optional<QString>()> language,
                                   Purpose purpose, QObject *parent)
    : QObject(parent), m_source(source), m_language(std::move(language)), m_purpose(purpose)
{
    if (!m_source)
        return;
    connect(m_source, &DictationSource::changed, this, &CaptureDictation::changed);
    // A field's microphone leaves a recording that is already running alone when it opens, though
    // the destructor cancels for every purpose.
    if (m_purpose != Purpose::FieldText)
        m_source->cancel();
}

CaptureDictation::~CaptureDictation()
{
    abandonPending();
    if (m_source)
        m_source->cancel();
}

DictationSource::State CaptureDictation::state() const
{
    return m_source ? m_source->state() : DictationSource::State::Idle;
}

bool CaptureDictation::isBusy() const
{
    const DictationSource::State now = state();
    return now == DictationSource::State::Preparing || now == DictationSource::State::Transcribing;
}

std::optional<QString> CaptureDictation::lastError() const
{
    return m_source ? m_source->lastError() : std::nullopt;
}

QString CaptureDictation::buttonHelp() const
{
    const QString engine = usesSpeechModel()
                               ? localized(u"Диктовка: Whisper (локально)", u"Dictation: Whisper (on-device)")
                               : localized(u"Диктовка: встроенная (на устройстве)", u"Dictation: built-in (on device)");
    // A field's microphone names only the engine.
    if (m_purpose == Purpose::FieldText)
        return engine;
    if (isRecording())
        return localized(u"Остановить запись", u"Stop recording");
    return localized(u"Надиктовать", u"Dictate") + QStringLiteral(" · ") + engine;
}

void CaptureDictation::start()
{
    if (m_source)
        std::ignore = m_source->start();
}

void CaptureDictation::toggle()
{
    if (!m_source || isBusy())
        return;
    if (!isRecording()) {
        if (m_purpose != Purpose::FieldText)
            m_source->prewarm();
        std::ignore = m_source->start();
        return;
    }
    std::ignore = stopTask();
}

bool CaptureDictation::escape()
{
    if (!isRecording())
        return false;
    // Without a source the state is Idle, so a running recording implies that the pointer is set.
    m_source->cancel();
    return true;
}

// The caller must have checked `m_source`, as `toggle` does. Members are read before the first
// wait, since `this` may be gone after it.
QCoro::Task<> CaptureDictation::stopTask()
{
    QPointer<CaptureDictation> self(this);
    QPointer<DictationSource> source = m_source;
    const std::optional<QString> language = m_purpose != Purpose::FieldText && m_language ? m_language() : std::nullopt;
    QCoro::Task<std::optional<DictatedText>> stopping = source->stopAndTranscribe(language);
    const std::optional<DictatedText> text = co_await stopping;
    if (!text || !source)
        co_return;
    // The view closed meanwhile: nobody waits for this text.
    if (!self) {
        QCoro::Task<> abandoning = source->abandon(text->id);
        co_await abandoning;
        co_return;
    }
    // This must come before the new id is appended, or the new text would be given up with the
    // old: with A pending and B arriving, A is abandoned and the list becomes just B.
    if (m_purpose == Purpose::Drafts)
        abandonPending();
    if (m_purpose == Purpose::Search) {
        QCoro::Task<> committing = source->commit(text->id);
        co_await committing;
        // Committing waits again, so the view has to be tested a second time before the signal.
        if (!self)
            co_return;
    } else if (source->acknowledge(text->id)) {
        m_pending.append(text->id);
    }
    Q_EMIT transcribed(text->text);
}

void CaptureDictation::commitPending()
{
    // The exchange empties the list before settling begins, so a second call, or the destructor,
    // cannot settle the same ids twice.
    if (!m_pending.isEmpty())
        std::ignore = settle(m_source, std::exchange(m_pending, {}), true);
}

void CaptureDictation::abandonPending()
{
    if (!m_pending.isEmpty())
        std::ignore = settle(m_source, std::exchange(m_pending, {}), false);
}

} // namespace talvor

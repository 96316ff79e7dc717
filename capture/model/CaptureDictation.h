#pragma once

#include "capture/model/DictationSource.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace talvor {

// The dictation of one showing of a capture view, gone with the view (the texts it holds are
// given up, their recordings kept recoverable, and a running recording is dropped). The
// button starts a recording or ends it; the text arrives through `transcribed` only while this
// showing lasts, else it is given up. Main thread.
class CaptureDictation : public QObject {
    Q_OBJECT

public:
    enum class Purpose {
        // The text is searched for: its recording goes at once.
        Search,
        // The text becomes drafts: its recording is kept until they are all added
        // (`commitPending`), and a newer text gives up the older ones. The showing drops a
        // recording still running; the button loads the speech model ahead.
        Drafts,
        // The text joins a field: every recording is kept until the drafts are added or the
        // view goes. Recorded in the detected language, no model loaded ahead.
        FieldText,
    };

    // `source` may be null: no dictation. `language` gives the code of the dictation language
    // setting (none detects it).
    CaptureDictation(DictationSource *source, std::function<std::optional<QString>()> language, Purpose purpose,
                     QObject *parent = nullptr);
    ~CaptureDictation() override;

    bool isAvailable() const { return !m_source.isNull(); }
    DictationSource::State state() const;
    bool isRecording() const { return state() == DictationSource::State::Recording; }
    // Preparing or transcribing: the button waits.
    bool isBusy() const;
    std::optional<QString> lastError() const;
    // Whether the on-device Whisper model transcribes (else the built-in recogniser).
    bool usesSpeechModel() const { return m_source && m_source->usesSpeechModel(); }
    // The engine for a field's microphone; else "Stop recording" while recording, otherwise
    // "Dictate · <engine>".
    QString buttonHelp() const;

    // Starts recording without loading the model ahead, as a view opened to dictate does.
    void start();
    // The dictation button.
    void toggle();
    // Escape: drops a running recording and answers true; false when none ran.
    bool escape();
    // The drafts of the kept texts were all added: their recordings go.
    void commitPending();
    // The kept texts are given up: their recordings stay recoverable.
    void abandonPending();
    const QList<QUuid> &pending() const { return m_pending; }

Q_SIGNALS:
    void changed();
    // A dictation of this showing ended in `text`.
    void transcribed(const QString &text);

private:
    QCoro::Task<> stopTask();

    QPointer<DictationSource> m_source;
    std::function<std::optional<QString>()> m_language;
    const Purpose m_purpose;
    QList<QUuid> m_pending;
};

} // namespace talvor

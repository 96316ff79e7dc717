/*
 * Builds a MeetingTranscriber whose surroundings are under the test's control: temporary stores, a
 * fake clock, scripted sound sources and a scripted speech engine. On a recording, the transcriber
 * asks the services for a source, the source pushes its scripted samples into the sink it is
 * given, and the speech engine answers with fixed or test-supplied segments. Tests change the
 * scripts before recording and read back what was noted: pieces, registered and the sources in
 * made. Calling make again over the same stores plays a restart of the program.
 */
#pragma once

#include "ai/jobs/MLJobQueue.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/notes/model/NotesModelFixture.h"

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>

namespace talvor::test {

// A speech engine that answers from a script: by default four sentences per piece, two in
// each second (the voices of twoVoices); it notes the length of every piece it was given.
class ScriptedSpeech : public MeetingSpeechEngine {
public:
    using Answer = std::function<Result<QList<Segment>, QString>(const QList<float> &samples, int call)>;

    bool isSpeechModelInstalled() const override { return false; }
    void prewarmIfPossible() override { ++prewarms; }
    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double,
                                                            std::optional<QString>) override
    {
        // The piece is noted before the answer is made, so failed calls count too. The call number
        // starts at 0: after the first piece the size is 1, and 1 - 1 = 0.
        pieces.append(samples.size());
        const int call = int(pieces.size()) - 1;
        if (answer)
            co_return answer(samples, call);
        co_return QList<Segment>{{QStringLiteral("We ship on Friday."), 0.1, 0.4},
                                 {QStringLiteral("Is that settled?"), 0.5, 0.9},
                                 {QStringLiteral("Agreed."), 1.1, 1.5},
                                 {QStringLiteral("Friday it is."), 1.6, 1.9}};
    }

    // Empty by default, which selects the four fixed sentences. When set, it is used for every
    // piece and may return a failure.
    Answer answer;
    QList<qsizetype> pieces;
    int prewarms = 0;
};

// A sound source that, once started, hands `samplesOnStart` to its sink at once.
class FakeSource : public MeetingAudioSource {
public:
    struct Script {
        bool refuseStart = false;
        QList<float> samplesOnStart;
        // The sources made so far, to reach their sinks.
        QList<FakeSource *> made;
    };

    // The script is held by reference and must outlive its sources. Each source enters itself here
    // and leaves in the destructor, so made holds no pointer to a destroyed one.
    explicit FakeSource(Script &script) : m_script(script) { m_script.made.append(this); }
    ~FakeSource() override { m_script.made.removeOne(this); }

    QCoro::Task<Result<void, AudioFailure>> start(std::shared_ptr<AudioChunkSink> sink) override
    {
        // Refusing comes before the sink is taken, so currentSink stays null after a failed start.
        if (m_script.refuseStart)
            co_return Failure{AudioFailure(AudioSourceError{QStringLiteral("No such device")})};
        m_sink = std::move(sink);
        if (!m_script.samplesOnStart.isEmpty())
            m_sink->append(m_script.samplesOnStart);
        co_return Result<void, AudioFailure>{};
    }
    // Hands the sink over and clears it in one step; a second stop returns null.
    std::shared_ptr<AudioChunkSink> stop() override { return std::exchange(m_sink, nullptr); }
    std::shared_ptr<AudioChunkSink> currentSink() const override { return m_sink; }

private:
    Script &m_script;
    std::shared_ptr<AudioChunkSink> m_sink;
};

// Two seconds of two voices: a low one, then a high one.
inline QList<float> twoVoices()
{
    QList<float> samples(32000);
    for (qsizetype t = 0; t < samples.size(); ++t) {
        const double pitch = t < 16000 ? 110 : 240;
        // The voices differ in loudness as well as pitch: the first 16000 samples, one second, are
        // 110 Hz at 0.2, the rest 240 Hz at 0.6.
        samples[t] = (t < 16000 ? 0.2f : 0.6f) * float(std::sin(2 * M_PI * pitch * double(t) / 16000.0));
    }
    return samples;
}

// A session of an earlier run of the program: begun, `samples` recorded, never finished.
inline AudioSessionHandle interruptedSession(AudioStoreFixture &audio, AudioSessionKind kind, const QList<float> &samples,
                                             const QString &title = QStringLiteral("Weekly"))
{
    auto session = waitForTask(audio.store->beginSession(kind, title, 1, kind == AudioSessionKind::Meeting ? 7200 : 1800));
    // qFatal ends the program here because QVERIFY uses a plain return, which does not compile in
    // a function that returns a value.
    if (!session)
        qFatal("beginSession failed");
    if (!waitForTask(audio.store->beginTrack(AudioTrackKind::Microphone, *session, 0)))
        qFatal("beginTrack failed");
    // Appends at most 1600000 samples at a time, 100 seconds at 16 kHz. For 2000000 samples that
    // is 1600000 and then 400000, as mid stops at the end; an empty list appends nothing.
    for (qsizetype at = 0; at < samples.size(); at += 1600000) {
        if (!audio.append(*session, samples.mid(at, 1600000)))
            qFatal("append failed");
    }
    return *session;
}

// A transcriber over a temporary audio store and notes store, scripted sources and speech.
struct MeetingFixture {
    // The transcriber is declared last and so destroyed first, while the stores, queue, clock and
    // scripts it was given still exist.
    AudioStoreFixture audio;
    NotesModelFixture notesFixture;
    NotesViewModel &notes = notesFixture.makeModel();
    MLJobQueue jobs{std::chrono::milliseconds(0)};
    ScriptedSpeech speech;
    FakeSource::Script microphone{false, twoVoices(), {}};
    FakeSource::Script system{false, twoVoices(), {}};
    FakeClock clock{Date(1000)};
    QStringList registered;
    std::unique_ptr<MeetingTranscriber> transcriber;

    MeetingFixture() { make(); }

    MeetingTranscriberServices services()
    {
        MeetingTranscriberServices services;
        services.store = audio.store.get();
        services.speech = &speech;
        services.jobs = &jobs;
        services.clock = &clock;
        // The scripts are passed by reference, so a change to microphone or system still affects a
        // source that is made but not yet started.
        services.audioSources = [this](CapturedSound sound) -> std::unique_ptr<MeetingAudioSource> {
            return std::make_unique<FakeSource>(sound == CapturedSound::Microphone ? microphone : system);
        };
        services.transcript.registerTranscriptNote = [this](QString id) -> QCoro::Task<bool> {
            registered.append(id);
            co_return true;
        };
        return services;
    }

    // A new transcriber, after its first recovery check.
    MeetingTranscriber &make()
    {
        // The old transcriber has to be gone before the new one is built, or two would work on the
        // same stores for a moment. References returned by an earlier make are invalid from here
        // on.
        transcriber.reset();
        transcriber = std::make_unique<MeetingTranscriber>(notes, services());
        settleRecoveryCheck();
        return *transcriber;
    }

    void settleRecoveryCheck()
    {
        // One turn of the event loop lets a check queued by the constructor begin. Polled too
        // early, "not checking" could simply mean "not begun yet".
        QTest::qWait(0);
        QTRY_VERIFY(!transcriber->isCheckingRecovery());
    }

    bool recordAndStop(const QString &title = QStringLiteral("Weekly sync"))
    {
        // False means the recording never started, as with refuseStart on the microphone, or that
        // stopping did not lead back to Idle.
        waitForTask(transcriber->startMeetingRecording(title));
        if (transcriber->state() != MeetingTranscriber::State::Recording)
            return false;
        waitForTask(transcriber->stopMeetingRecording());
        return transcriber->state() == MeetingTranscriber::State::Idle;
    }

    QStringList sessionFolders() const
    {
        // Read from disk, so it also shows folders that the store itself would not list.
        return QDir(audio.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    std::optional<LocalNoteDocument> note(const QString &id)
    {
        auto stored = waitForTask(notesFixture.store->note(id));
        // A lookup that fails gives nullopt, so a test sees no note rather than the store's error.
        if (!stored)
            return std::nullopt;
        return *stored;
    }
};

} // namespace talvor::test

/*
 * Speaks two sentences into the microphone of a test sound server, has the system recogniser
 * transcribe them and checks the note that results. One test stops the meeting normally; the other
 * destroys the transcriber mid-recording, reopens the audio store and recovers the session. Both
 * run the same steps: build a transcriber and wait for its recovery check, record until the store
 * holds the speech, then compare transcript, note and leftover audio.
 */
#include "ai/jobs/MLJobQueue.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/PulseServerTest.h"
#include "tests/support/SpokenText.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The trailing + lets several tasks follow each other, so both sentences may be heard in one
// stretch.
const QString grammar = uR"(#JSGF V1.0;
grammar tasks;
<task> = (call | email | remind) (mom | the doctor | the office) (today | tomorrow | on friday);
public <tasks> = <task>+;
)"_s;

// Each sentence must be one the grammar can produce, since the transcript is compared with these
// words exactly.
const QStringList sentences{u"call the doctor tomorrow"_s, u"email the office on friday"_s};

// Silence, each sentence and silence after it, as the microphone hears them.
QList<float> spokenMeeting()
{
    // At 16000 samples a second this is half a second of silence; each sentence is followed by two
    // seconds.
    QList<float> samples(8000, 0.0f);
    for (const QString &sentence : sentences) {
        samples.append(spoken(sentence));
        samples.append(QList<float>(32000, 0.0f));
    }
    return samples;
}

} // namespace

// A meeting on the sound server of the test's own, recognised by the system recogniser.
class MeetingRecordingTest : public PulseServerTest {
    Q_OBJECT

    AudioStoreFixture m_audio;
    NotesModelFixture m_notesFixture;
    MLJobQueue m_jobs{std::chrono::milliseconds(0)};
    SystemMeetingSpeech m_speech;

    std::unique_ptr<MeetingTranscriber> makeTranscriber(NotesViewModel &notes)
    {
        // The services hold a plain pointer to the store, so the transcriber must be destroyed
        // before the store is reopened and a new one built afterwards.
        MeetingTranscriberServices services;
        services.store = m_audio.store.get();
        services.speech = &m_speech;
        services.jobs = &m_jobs;
        auto transcriber = std::make_unique<MeetingTranscriber>(notes, services);
        QTest::qWait(0);
        // A timeout only warns; the test then goes on and fails at its own checks.
        if (!QTest::qWaitFor([&] { return !transcriber->isCheckingRecovery(); }, 10000))
            qWarning("the recovery check did not end");
        return transcriber;
    }

    // Records the spoken meeting from the microphone and the computer's own sound.
    bool record(MeetingTranscriber &transcriber, const QList<float> &speech)
    {
        transcriber.setIncludeSystemAudio(true);
        waitForTask(transcriber.startMeetingRecording(u"Planning"_s));
        if (transcriber.state() != MeetingTranscriber::State::Recording
            || transcriber.systemAudioStatus() != MeetingTranscriber::SystemAudioStatus::Capturing)
            return false;
        if (!server().speakIntoMicrophone(speech))
            return false;
        // Everything spoken has reached the store's queue once the store holds it.
        return QTest::qWaitFor(
            [&] {
                auto stored = waitForTask(m_audio.store->sessionSampleCount(*transcriber.currentSession()));
                // A tenth of a second may still be missing: for 90000 samples spoken, 88400 stored
                // are enough.
                return stored && *stored >= speech.size() - 1600;
            },
            30000);
    }

    void verifyTranscript(NotesViewModel &notes, MeetingTranscriber &transcriber)
    {
        QVERIFY2(!transcriber.lastError(), qPrintable(transcriber.lastError().value_or(QString())));
        // The recogniser answers one segment per stretch of up to 45 s.
        QStringList heard;
        for (const TranscriptionSegment &segment : transcriber.transcript().labelled())
            heard.append(segment.text);
        // Joining and simplifying makes the result independent of how many segments the recogniser
        // returned.
        QCOMPARE(heard.join(u' ').simplified(), sentences.join(u' '));
        const auto note = waitForTask(notes.storedDocument(transcriber.transcript().savedNoteID().value())).value();
        QVERIFY(note);
        QCOMPARE(note->documentKind, NoteKind::Transcript);
        for (const QString &sentence : sentences)
            QVERIFY(note->bodyHTML.contains(sentence));
        // The session's folder must be gone once its note is stored.
        QVERIFY(QDir(m_audio.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { m_speech.setGrammar(grammar); }

    void aSpokenMeetingBecomesItsTranscriptNote()
    {
        const QList<float> speech = spokenMeeting();
        // The silence alone is 8000 + 2 × 32000 = 72000 samples, so this fails if the spoken
        // sentences add next to nothing.
        QVERIFY(speech.size() > 80000);
        NotesViewModel &notes = m_notesFixture.makeModel();
        auto transcriber = makeTranscriber(notes);
        QVERIFY(record(*transcriber, speech));
        waitForTask(transcriber->stopMeetingRecording());
        QCOMPARE(transcriber->state(), MeetingTranscriber::State::Idle);
        verifyTranscript(notes, *transcriber);
    }

    void aMeetingCutOffByTheProgramsEndIsRecovered()
    {
        const QList<float> speech = spokenMeeting();
        NotesViewModel &notes = m_notesFixture.makeModel();
        auto transcriber = makeTranscriber(notes);
        QVERIFY(record(*transcriber, speech));
        // The program ends while recording: no stop, no finished session.
        transcriber.reset();
        m_audio.reopen();

        transcriber = makeTranscriber(notes);
        // The new transcriber has found the session in the reopened store by itself, title
        // included.
        QVERIFY(transcriber->recoveryCandidate());
        QCOMPARE(transcriber->recoveryCandidate()->title, u"Planning"_s);
        waitForTask(transcriber->recoverAndTranscribe());
        verifyTranscript(notes, *transcriber);
        QVERIFY(!transcriber->recoveryCandidate());
    }
};

TALVOR_TEST_MAIN(MeetingRecordingTest)
#include "tst_meetingrecording.moc"

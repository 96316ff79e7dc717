/*
 * Drives a meeting transcriber through recording, transcription, saving, recovery and later
 * changes to the saved note, with the sound sources, speech engine, clock, disk space and note
 * store under the test's control. A session's audio stays on disk until its text is in a note, so
 * many tests check the session folders together with the saved note ID and the recovery candidate.
 * Recovery tests first leave an interrupted session, then reopen the store, and only then build
 * the transcriber that finds it. Changes to a saved transcript reach its note later, so those
 * tests wait for the sync to end before reading the note.
 */
#include "tests/voice/meeting/MeetingFixture.h"
#include "tests/support/SilentPulseServer.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroSignal>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using State = MeetingTranscriber::State;
using SystemAudioStatus = MeetingTranscriber::SystemAudioStatus;

namespace {

// Makes a segment one second long with a fresh ID; without a label it belongs to no speaker.
TranscriptionSegment spokenSegment(QString text, double start, QString label = {})
{
    return {QUuid::createUuid(), std::move(text), start, start + 1, std::move(label), std::nullopt};
}

} // namespace

// The class has no fields: each test builds what it needs, so no session or note carries over to
// the next.
class MeetingTranscriberTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theNoteBodyIsEscapedHtmlWithTimes()
    {
        // Only Speaker 1 has a name, so Speaker 2 must appear under the plain label.
        const QHash<QString, QString> names{{u"Speaker 1"_s, u"Ann <lead>"_s}};
        // Times are cut down to whole seconds and minutes run past the hour: 59.99 gives 00:59,
        // and 3725.9 gives 62 × 60 + 5, shown as 62:05. The last segment starts earlier than the
        // one before it, which shows that the order given is kept.
        const QList<TranscriptionSegment> segments{spokenSegment(u"a < b & c"_s, 59.99, u"Speaker 1"_s),
                                                   spokenSegment(u"\"quoted\""_s, 3725.9, u"Speaker 2"_s),
                                                   spokenSegment(u"no one"_s, 3600)};
        // Title, names and text are all escaped, but double quotes stay as they are because they
        // stand in text and not in an attribute.
        QCOMPARE(transcriptNoteHTML(u"R&D <Q3>"_s, {}, segments, names),
                 u"<div><h1>R&amp;D &lt;Q3&gt;</h1></div>"
                 u"<div><b>Ann &lt;lead&gt;</b> <span style=\"color:#888\">00:59</span> a &lt; b &amp; c</div>"
                 u"<div><b>Speaker 2</b> <span style=\"color:#888\">62:05</span> \"quoted\"</div>"
                 u"<div><span style=\"color:#888\">60:00</span> no one</div>"_s);
        // No title: the standard heading; a title of spaces stays; a summary comes first.
        QCOMPARE(transcriptNoteHTML({}, {}, {}, {}), u"<div><h1>Meeting transcript</h1></div>"_s);
        // Only an empty title gets the standard heading. The summary is escaped too, so markup in
        // it shows as text.
        QCOMPARE(transcriptNoteHTML(u"  "_s, u"Ship <b>now</b>"_s, {}, {}),
                 u"<div><h1>  </h1></div><div><b>Summary</b></div><div>Ship &lt;b&gt;now&lt;/b&gt;</div>"
                 u"<div><br></div>"_s);
    }

    void aMeetingIsRecordedTranscribedAndSavedAsItsNote()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        waitForTask(t.startMeetingRecording(u"Weekly <sync>"_s));
        QCOMPARE(t.state(), State::Recording);
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Off);
        QCOMPARE(f.speech.prewarms, 1);
        // The handle is copied now because the current session is cleared once the meeting is
        // saved.
        const AudioSessionHandle session = t.currentSession().value();
        // The meeting in progress is never offered for recovery.
        waitForTask(t.refreshRecoveryCandidate());
        QVERIFY(!t.recoveryCandidate());
        // A second start changes nothing.
        waitForTask(t.startMeetingRecording(u"Other"_s));
        QCOMPARE(t.transcript().eventTitle(), u"Weekly <sync>"_s);

        waitForTask(t.stopMeetingRecording());
        QCOMPARE(t.state(), State::Idle);
        QVERIFY(!t.lastError());
        // The whole recording went to the engine as one piece: 32000 samples are two seconds at
        // 16000 a second.
        QCOMPARE(f.speech.pieces, QList<qsizetype>{32000});
        // Four sentences of two voices: two turns.
        QCOMPARE(t.transcript().labelled().size(), 4);
        // The labelled list keeps one entry per sentence, while the segments join neighbouring
        // sentences of the same speaker into a turn.
        QCOMPARE(t.transcript().segments().size(), 2);
        QCOMPARE(t.transcript().segments()[0].speakerLabel, u"Speaker 1"_s);
        QCOMPARE(t.transcript().segments()[0].text, u"We ship on Friday. Is that settled?"_s);
        QCOMPARE(t.transcript().segments()[1].speakerLabel, u"Speaker 2"_s);
        QVERIFY(t.transcript().labelled()[0].features);

        // The note's ID follows from the session's ID, so a retry for the same session arrives at
        // the same note.
        const QString noteID = meetingTranscriptNoteID(session.id);
        QCOMPARE(t.transcript().savedNoteID(), noteID);
        QVERIFY(!t.transcript().generatedSyncBlocked());
        QCOMPARE(f.registered, QStringList{noteID});
        const LocalNoteDocument note = f.note(noteID).value();
        QCOMPARE(note.documentKind, NoteKind::Transcript);
        // The stored body is exactly what the transcript renders now, so a later difference means
        // that one of them changed.
        QCOMPARE(note.bodyHTML, t.transcript().transcriptNoteHTML());
        QVERIFY(note.bodyHTML.startsWith(u"<div><h1>Weekly &lt;sync&gt;</h1></div>"_s));
        QVERIFY(note.bodyHTML.contains(u"We ship on Friday."_s));
        // Its audio is gone only now that the note exists.
        QVERIFY(f.sessionFolders().isEmpty());
        QVERIFY(!t.currentSession());
        // Stopping again does nothing.
        waitForTask(t.stopMeetingRecording());
        // Still one piece: the second stop sent nothing to the engine.
        QCOMPARE(f.speech.pieces.size(), 1);
    }

    void aStartThatFailsLeavesNoSession_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<bool>("microphoneRefused");
        QTest::addColumn<QString>("message");
        // The message stays empty here because the disk error is only searched for the word
        // "disk"; the microphone's error must match in full.
        QTest::newRow("no disk space") << true << false << QString();
        QTest::newRow("microphone refused") << false << true << u"No such device"_s;
    }
    void aStartThatFailsLeavesNoSession()
    {
        QFETCH(bool, diskFull);
        QFETCH(bool, microphoneRefused);
        QFETCH(QString, message);
        MeetingFixture f;
        // With 1000 bytes free the start must fail before it leaves a session behind.
        if (diskFull)
            f.audio.freeBytes->store(1000);
        f.microphone.refuseStart = microphoneRefused;
        waitForTask(f.transcriber->startMeetingRecording(u"Weekly"_s));
        QCOMPARE(f.transcriber->state(), State::Idle);
        QVERIFY(f.transcriber->lastError());
        if (diskFull)
            QVERIFY(f.transcriber->lastError()->contains(u"disk"_s, Qt::CaseInsensitive));
        else
            QCOMPARE(*f.transcriber->lastError(), message);
        // Both the handle and the folder must be gone, or the failed start would turn up later as
        // a meeting to recover.
        QVERIFY(!f.transcriber->currentSession());
        QVERIFY(f.sessionFolders().isEmpty());
        // Nothing is left to block the next start.
        f.audio.freeBytes->store(qint64(1) << 40);
        // Both causes are lifted whichever row runs, so the recording below can only fail through
        // something the first start left behind.
        f.microphone.refuseStart = false;
        QVERIFY(f.recordAndStop());
    }

    void aResetDuringTheStartUndoesWhatTheStartMade()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        // The start waits for its session; the reset takes over meanwhile.
        QCoro::Task<> starting = t.startMeetingRecording(u"Weekly"_s);
        QCOMPARE(t.state(), State::Preparing);
        // The reset succeeds here because no audio has been recorded yet; during a recording it is
        // refused.
        QVERIFY(waitForTask(t.reset()));
        // The overtaken start must still run to its end, and it must neither bring back a state
        // nor report an error.
        waitForTask(starting);
        QCOMPARE(t.state(), State::Idle);
        QVERIFY(!t.lastError());
        QVERIFY(!t.currentSession());
        // The folder may be removed a little after both tasks have ended, so this check is
        // repeated until it holds.
        QTRY_VERIFY(f.sessionFolders().isEmpty());
        // The microphone no longer has a sink, so it has nowhere to deliver audio for the
        // abandoned session.
        QVERIFY(!f.microphone.made.first()->currentSink());
    }

    void aSoundServerThatDoesNotAnswerHoldsUpNeitherTheWindowNorAReset_data()
    {
        QTest::addColumn<bool>("systemAudio");
        // The rows choose whether the computer's sound is asked for as well, so that the start can
        // get stuck on either source.
        QTest::newRow("microphone") << false;
        QTest::newRow("computer's sound first") << true;
    }
    void aSoundServerThatDoesNotAnswerHoldsUpNeitherTheWindowNorAReset()
    {
        QFETCH(bool, systemAudio);
        MeetingFixture f;
        SilentPulseServer frozen;
        QVERIFY(frozen.isListening());
        MeetingTranscriberServices services = f.services();
        // The fixture's own sources are replaced by ones that connect to a sound server, here the
        // silent one.
        services.audioSources = &RecorderAudioSource::make;
        f.transcriber = std::make_unique<MeetingTranscriber>(f.notes, services);
        f.settleRecoveryCheck();
        MeetingTranscriber &t = *f.transcriber;
        t.setIncludeSystemAudio(systemAudio);
        QCoro::Task<> starting = t.startMeetingRecording(u"Weekly"_s);
        // The event loop goes on while the start waits for the server's answer.
        QVERIFY(QTest::qWaitFor([&] { return frozen.hasWaitingClient(); }, 10000));
        QCOMPARE(t.state(), State::Preparing);
        // The reset has to finish while the server is still silent, so the server may hang up only
        // after these checks.
        QVERIFY(waitForTask(t.reset()));
        QCOMPARE(t.state(), State::Idle);
        // Hanging up ends the pending connection and lets the start finish. Its failure comes
        // after the reset and must not show as an error.
        frozen.hangUp();
        waitForTask(starting);
        QCOMPARE(t.state(), State::Idle);
        QVERIFY(!t.lastError());
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Off);
        QTRY_VERIFY(f.sessionFolders().isEmpty());
    }

    void theComputersSoundIsASecondTrackWhenItCanBeHad()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        t.setIncludeSystemAudio(true);
        // Only the computer's sound is refused; the microphone still starts.
        f.system.refuseStart = true;
        waitForTask(t.startMeetingRecording(u"Weekly"_s));
        // The meeting goes on with the microphone alone, without a message.
        QCOMPARE(t.state(), State::Recording);
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Unavailable);
        QVERIFY(!t.lastError());
        waitForTask(t.stopMeetingRecording());
        // Unavailable describes the running meeting only, so the stop sets the status back to Off.
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Off);

        f.system.refuseStart = false;
        waitForTask(t.startMeetingRecording(u"Weekly"_s));
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Capturing);
        waitForTask(t.stopMeetingRecording());
        QCOMPARE(t.state(), State::Idle);
        QVERIFY(t.transcript().savedNoteID());
        // Both tracks were mixed into one timeline for the engine.
        QCOMPARE(f.speech.pieces.last(), 32000);

        // With the option off the refusing source must not matter: the status is Off, not
        // Unavailable.
        t.setIncludeSystemAudio(false);
        f.system.refuseStart = true;
        waitForTask(t.startMeetingRecording(u"Weekly"_s));
        QCOMPARE(t.systemAudioStatus(), SystemAudioStatus::Off);
    }

    void theTickerStopsTheMeeting_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("sinkFails");
        QTest::addColumn<QString>("message");
        const QString limit = u"The 2-hour recording limit was reached — starting transcription."_s;
        const QString early = u"Recording stopped early: the disk could not keep up with audio capture. "
                              u"Transcribing the saved part."_s;
        // The limit is 2 × 3600 = 7200 seconds, and reaching it exactly is enough.
        QTest::newRow("two hours") << 7200.0 << false << limit;
        // Ten seconds is far from the limit, so only the sink's failure can stop this meeting.
        QTest::newRow("storage too slow") << 10.0 << true << early;
        QTest::newRow("both at once: the failure wins") << 7200.0 << true << early;
    }
    void theTickerStopsTheMeeting()
    {
        QFETCH(double, seconds);
        QFETCH(bool, sinkFails);
        QFETCH(QString, message);
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        waitForTask(t.startMeetingRecording(u"Weekly"_s));
        // Just under the limit nothing happens.
        f.clock.advance(7199.9);
        // Two tick lengths give the ticker time to look at the clock at least once before the
        // state is checked.
        QTest::qWait(2 * MeetingTranscriber::tickMilliseconds);
        QCOMPARE(t.state(), State::Recording);
        QVERIFY(std::abs(t.elapsed() - 7199.9) < 1e-6);
        // The rows count from a clock reading of 1000, so 7200 sets it to 8200. The ten-second row
        // moves the clock back from just under the limit to 1010.
        f.clock.set(Date(1000 + seconds));
        // No events run between setting the clock and this failure, so in the last row the ticker
        // finds both reasons together.
        if (sinkFails)
            f.microphone.made.first()->currentSink()->fail(AudioSinkError::CouldNotKeepUp);
        // Nothing here calls stop; the state returns to Idle only through the ticker, after
        // transcription has finished.
        QTRY_COMPARE(t.state(), State::Idle);
        // The message explains why the recording ended and stays even though the transcript was
        // saved.
        QCOMPARE(t.lastError().value_or(QString()), message);
        // What was recorded became the note all the same.
        QVERIFY(t.transcript().savedNoteID());
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void nothingRecognisedKeepsTheAudioForRecovery()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        // An empty list is a successful answer without speech. It gets its own message, unlike the
        // failure further down.
        f.speech.answer = [](const QList<float> &, int) { return QList<MeetingSpeechEngine::Segment>(); };
        QVERIFY(f.recordAndStop());
        QCOMPARE(t.lastError(), u"No speech was recognized. The audio was kept so you can retry recovery or "
                                u"discard it."_s);
        QVERIFY(!t.transcript().savedNoteID());
        QCOMPARE(f.sessionFolders().size(), 1);
        // The session is offered at once, without building a new transcriber, so the user can
        // retry or discard it straight away.
        QVERIFY(t.recoveryCandidate());
        QCOMPARE(t.recoveryCandidate()->title, u"Weekly sync"_s);

        // An engine failure is shown as the engine said it, and the audio stays too.
        f.speech.answer = [](const QList<float> &, int) -> Result<QList<MeetingSpeechEngine::Segment>, QString> {
            return Failure{u"The speech model failed."_s};
        };
        // The retry uses the session kept above, and its failure must leave that session as
        // recoverable as before.
        waitForTask(t.recoverAndTranscribe());
        QCOMPARE(t.lastError(), u"The speech model failed."_s);
        QCOMPARE(t.state(), State::Idle);
        QCOMPARE(f.sessionFolders().size(), 1);
        QVERIFY(t.recoveryCandidate());

        // Deleting it on request removes it.
        waitForTask(t.discardRecovery());
        QVERIFY(!t.recoveryCandidate());
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void longRecordingsAreReadInFiveMinutePieces()
    {
        MeetingFixture f;
        // Ten minutes and 800 samples (under a tenth of a second) of an interrupted meeting.
        QList<float> samples(qsizetype(16000) * 600 + 800, 0.0f);
        // Every seventh sample is set, so no part of the recording is plain silence.
        for (qsizetype t = 0; t < samples.size(); t += 7)
            samples[t] = 0.3f;
        interruptedSession(f.audio, AudioSessionKind::Meeting, samples);
        // The store is reopened before the transcriber is made, so that the session counts as left
        // over from an earlier run.
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        QVERIFY(t.recoveryCandidate());
        QVERIFY(std::abs(t.recoveryCandidate()->duration - 600.05) < 1e-6);
        waitForTask(t.recoverAndTranscribe());
        // The last 800 samples reach no engine.
        QCOMPARE(f.speech.pieces, (QList<qsizetype>{4800000, 4800000}));
        // Each piece is answered with four sentences, so two pieces give eight.
        QCOMPARE(t.transcript().labelled().size(), 8);
        // The engine's times count from the start of its piece. The second piece begins at 300
        // seconds, so a sentence at 0.1 becomes 300.1 and an end at 1.9 becomes 301.9.
        QCOMPARE(t.transcript().labelled()[4].startTime, 300.1);
        QCOMPARE(t.transcript().labelled()[7].endTime, 301.9);
        QCOMPARE(t.transcript().eventTitle(), u"Weekly"_s);
        QVERIFY(t.transcript().savedNoteID());
        QVERIFY(f.sessionFolders().isEmpty());
        QVERIFY(!t.recoveryCandidate());
    }

    void aSecondPieceThatFailsDropsTheFirst()
    {
        MeetingFixture f;
        // 301 seconds make one full piece and a second of one second, which is long enough to
        // reach the engine. The empty last argument is the title.
        interruptedSession(f.audio, AudioSessionKind::Meeting, QList<float>(qsizetype(16000) * 301, 0.1f), {});
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        f.speech.answer = [](const QList<float> &, int call) -> Result<QList<MeetingSpeechEngine::Segment>, QString> {
            // Calls are numbered from zero, so the first piece succeeds and the second fails.
            if (call == 1)
                return Failure{u"Recognition failed."_s};
            return QList<MeetingSpeechEngine::Segment>{{u"First piece."_s, 0, 1}};
        };
        waitForTask(t.recoverAndTranscribe());
        // A recording without a title is the recovered recording.
        QCOMPARE(t.transcript().eventTitle(), u"Recovered recording"_s);
        QCOMPARE(t.lastError(), u"Recognition failed."_s);
        // Text from the first piece is not kept as half a transcript, since a note made from it
        // would cost the rest of the audio.
        QVERIFY(t.transcript().segments().isEmpty());
        QVERIFY(!t.transcript().savedNoteID());
        QVERIFY(t.recoveryCandidate());
    }

    void recoveredDictationsBecomeNotesAndRecoveryMovesOn()
    {
        MeetingFixture f;
        // The older session is a dictation whose text was recognised before the stop; the
        // newer one a meeting.
        const AudioSessionHandle dictation =
            interruptedSession(f.audio, AudioSessionKind::Dictation, QList<float>(16000, 0.1f), u"Note"_s);
        // The stored text waits with the session, so recovery can use it without running the
        // engine.
        QVERIFY(waitForTask(f.audio.store->storeDictationTranscript(dictation, u"  Buy milk & eggs <today>\n"_s)));
        // A minute lies between the two sessions, which settles their order: the older one is
        // offered first.
        f.audio.clock.advance(60);
        const AudioSessionHandle meeting = interruptedSession(f.audio, AudioSessionKind::Meeting, twoVoices());
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        QCOMPARE(t.recoveryCandidate()->id, dictation.id);
        QCOMPARE(t.recoveryCandidate()->kind, AudioSessionKind::Dictation);

        waitForTask(t.recoverAndTranscribe());
        QVERIFY(!t.lastError());
        // No engine ran; the text is a note of its own, the audio gone, the meeting offered next.
        QVERIFY(f.speech.pieces.isEmpty());
        const LocalNoteDocument note = f.note(t.transcript().savedNoteID().value()).value();
        // A note without a kind counts as a plain note, so either form passes; it must not be a
        // transcript.
        QCOMPARE(note.documentKind.value_or(NoteKind::Note), NoteKind::Note);
        QVERIFY(note.bodyHTML.contains(u"Buy milk &amp; eggs &lt;today&gt;"_s));
        // The same call that finished the dictation also looked for the next session.
        QCOMPARE(t.recoveryCandidate()->id, meeting.id);

        waitForTask(t.recoverAndTranscribe());
        QCOMPARE(t.transcript().savedNoteID(), meetingTranscriptNoteID(meeting.id));
        QVERIFY(!t.recoveryCandidate());
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void aDictationWhoseTextWasTakenMakesNoSecondNote()
    {
        MeetingFixture f;
        const AudioSessionHandle dictation =
            interruptedSession(f.audio, AudioSessionKind::Dictation, twoVoices(), u"Note"_s);
        QVERIFY(waitForTask(f.audio.store->storeDictationTranscript(dictation, u"Taken already"_s)));
        // Committing marks the text as delivered. The session and its audio are still there, but
        // no text is pending any more.
        QVERIFY(waitForTask(f.audio.store->commitDictationTranscript(dictation)));
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        QCOMPARE(t.recoveryCandidate()->id, dictation.id);
        // An empty pending text tells recovery that there is nothing left to save for this
        // dictation.
        QCOMPARE(t.recoveryCandidate()->pendingText, std::nullopt);
        waitForTask(t.recoverAndTranscribe());
        QVERIFY(!t.lastError());
        // Recovery ends without an error and without a note; it only clears away the audio. A note
        // here would repeat text the user already has.
        QVERIFY(!t.transcript().savedNoteID());
        QVERIFY(waitForTask(f.notesFixture.store->allNotes())->isEmpty());
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void anEarlierPublicationIsAdoptedNotTranscribedAgain()
    {
        MeetingFixture f;
        const AudioSessionHandle session = interruptedSession(f.audio, AudioSessionKind::Meeting, twoVoices());
        // Reserving fixes the note's ID in the store. With a note under that ID, the session looks
        // published although its audio was never removed.
        const TranscriptPublication reserved = waitForTask(f.audio.store->reserveTranscriptPublication(session)).value();
        const LocalNoteDocument existing = f.notesFixture.addNote(reserved.noteID, u"<div>Edited by hand</div>"_s);
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        waitForTask(t.recoverAndTranscribe());
        // The note was found through the reservation, so the engine was not needed.
        QVERIFY(f.speech.pieces.isEmpty());
        QCOMPARE(t.transcript().savedNoteID(), existing.id);
        // The body may have been edited since, so automatic rewriting is blocked from the start.
        QVERIFY(t.transcript().generatedSyncBlocked());
        QCOMPARE(f.registered, QStringList{existing.id});
        QVERIFY(f.sessionFolders().isEmpty());
        // It is never rewritten automatically.
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"Ann"_s);
        // Nothing signals that a write did not happen, so the test waits a fixed time and then
        // compares the revision.
        QTest::qWait(50);
        QCOMPARE(f.note(existing.id)->revision, existing.revision);
    }

    void aNoteThatExistedAlreadyIsKeptAsItIs()
    {
        // A crash after the note was made but before the publication was recorded.
        MeetingFixture f;
        const AudioSessionHandle session = interruptedSession(f.audio, AudioSessionKind::Meeting, twoVoices());
        // No publication is reserved here; the note merely carries the ID that this session would
        // get.
        const QString id = meetingTranscriptNoteID(session.id);
        const LocalNoteDocument existing = f.notesFixture.addNote(id, u"<div>Earlier</div>"_s);
        f.audio.reopen();
        MeetingTranscriber &t = f.make();
        waitForTask(t.recoverAndTranscribe());
        // Without a reservation the engine has to run. The existing note is only met when the
        // transcript is saved, and it wins over the new text.
        QCOMPARE(f.speech.pieces.size(), 1);
        QCOMPARE(t.transcript().savedNoteID(), id);
        QVERIFY(t.transcript().generatedSyncBlocked());
        QCOMPARE(f.note(id)->bodyHTML, existing.bodyHTML);
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void aFailedSaveKeepsTheAudio()
    {
        MeetingFixture f;
        // Recording and recognition work as usual; only writing the note fails.
        f.notesFixture.failWrites = true;
        QVERIFY(f.recordAndStop());
        QCOMPARE(f.transcriber->lastError(),
                 u"The transcript couldn't be saved to Talvor Notes. Its audio was kept for recovery."_s);
        // The transcript stays in memory although it could not be saved.
        QCOMPARE(f.transcriber->transcript().labelled().size(), 4);
        QCOMPARE(f.sessionFolders().size(), 1);
        QVERIFY(f.transcriber->recoveryCandidate());
        // The retry publishes to the same reserved note id.
        const QUuid id = f.transcriber->recoveryCandidate()->id;
        f.notesFixture.failWrites = false;
        waitForTask(f.transcriber->recoverAndTranscribe());
        QCOMPARE(f.transcriber->transcript().savedNoteID(), meetingTranscriptNoteID(id));
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void resetNeverDropsAudioThatIsNotInANote()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        waitForTask(t.startMeetingRecording(u"Weekly"_s));
        // A refused reset answers false, sets an error and leaves the recording running, so the
        // stop below still yields a note.
        QVERIFY(!waitForTask(t.reset()));
        QCOMPARE(t.state(), State::Recording);
        QVERIFY(t.lastError());
        QCOMPARE(f.sessionFolders().size(), 1);
        waitForTask(t.stopMeetingRecording());
        QVERIFY(t.transcript().savedNoteID());

        // Idle with a transcript: reset clears it and keeps names, title and the saved note.
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"Ann"_s);
        QVERIFY(waitForTask(t.reset()));
        // Only the text goes. Names, title and the link to the saved note survive the reset.
        QVERIFY(t.transcript().segments().isEmpty());
        QVERIFY(t.transcript().labelled().isEmpty());
        QCOMPARE(t.transcript().displayName(u"Speaker 1"_s), u"Ann"_s);
        QCOMPARE(t.transcript().eventTitle(), u"Weekly"_s);
        QVERIFY(t.transcript().savedNoteID());
    }

    void speakersAreNamedAndCountedAgain()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        // Before any transcript the count is not even stored.
        t.transcript().changeSpeakerCount(1);
        // A count set too early is ignored, not kept for the next transcript.
        QCOMPARE(t.transcript().speakerCount(), std::nullopt);
        QVERIFY(f.recordAndStop());
        QCOMPARE(t.transcript().transcriptText(),
                 u"Speaker 1: We ship on Friday. Is that settled?\nSpeaker 2: Agreed. Friday it is."_s);

        // Spaces and tabs around a name are removed.
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"  Ann\t"_s);
        // A line break is not trimmed: it stays as the name instead of counting as empty.
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"\n"_s);
        QCOMPARE(t.transcript().displayName(u"Speaker 1"_s), u"Ann"_s);
        QCOMPARE(t.transcript().displayName(u"Speaker 2"_s), u"\n"_s);
        // A name that is empty after trimming removes the earlier one, and the label is shown
        // again.
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"   "_s);
        QCOMPARE(t.transcript().displayName(u"Speaker 2"_s), u"Speaker 2"_s);
        // A name pasted with no-break spaces around it is trimmed like one typed with spaces.
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"\u00A0Bo\u00A0"_s);
        QCOMPARE(t.transcript().displayName(u"Speaker 2"_s), u"Bo"_s);
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"\u00A0"_s);
        QCOMPARE(t.transcript().displayName(u"Speaker 2"_s), u"Speaker 2"_s);

        // One speaker: both sentences become one turn; two quick changes apply the last.
        t.transcript().changeSpeakerCount(2);
        // The count is stored at once, but the turns are worked out later. The second change
        // replaces the first before that happens.
        t.transcript().changeSpeakerCount(1);
        QCOMPARE(t.transcript().speakerCount(), 1);
        QTRY_COMPARE(t.transcript().segments().size(), 1);
        QCOMPARE(t.transcript().segments()[0].text, u"We ship on Friday. Is that settled? Agreed. Friday it is."_s);
        // Counting again only changes which voice each sentence belongs to; the four sentences
        // themselves remain.
        QCOMPARE(t.transcript().labelled().size(), 4);
        QTRY_VERIFY(!t.transcript().generatedSyncRunning());
        // The merged turn keeps the name Ann, and the note has been rewritten to match.
        QVERIFY(f.note(*t.transcript().savedNoteID())
                    ->bodyHTML.contains(u"<b>Ann</b> <span style=\"color:#888\">00:00</span> "
                                        u"We ship on Friday. Is that settled? Agreed."_s));
    }

    void theSavedNoteFollowsChangesUntilSomeoneEditsIt()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        QVERIFY(f.recordAndStop());
        const QString id = *t.transcript().savedNoteID();
        // The revision is the measure of writes: each write to the note raises it.
        const quint64 first = f.note(id)->revision;

        // Three quick renames cost one write holding all three.
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"Ann"_s);
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"Bob"_s);
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"Ann & Co"_s);
        // The sync counts as running from the rename on, so waiting for it to end covers the delay
        // as well as the write.
        QTRY_VERIFY(!t.transcript().generatedSyncRunning());
        LocalNoteDocument note = f.note(id).value();
        // One step up for three renames; a write for each would give first + 3.
        QCOMPARE(note.revision, first + 1);
        QVERIFY(note.bodyHTML.contains(u"<b>Ann &amp; Co</b>"_s));
        QVERIFY(note.bodyHTML.contains(u"<b>Bob</b>"_s));
        QCOMPARE(t.transcript().savedNoteRevision(), note.revision);

        // Someone edits the note: the next rewrite is refused and the edit stays.
        QVERIFY(waitForTask(f.notes.updateNote(id, u"<div>My own words</div>"_s, note.revision)));
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"Bea"_s);
        // A rename is needed to bring the conflict out: the transcript notices the edit only when
        // it tries to write.
        QTRY_VERIFY(t.transcript().generatedSyncConflict());
        QVERIFY(t.transcript().generatedSyncBlocked());
        QVERIFY(t.lastError());
        QCOMPARE(f.note(id)->bodyHTML, u"<div>My own words</div>"_s);
        // Further changes wait for the user's choice.
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"Bo"_s);
        // While the conflict is open a change does not even start a sync, though the transcript
        // itself takes the new name.
        QVERIFY(!t.transcript().generatedSyncRunning());

        // Saved separately: a new note beside the old one, which stays as edited.
        waitForTask(t.transcript().saveTranscriptSeparately());
        QVERIFY(!t.transcript().generatedSyncConflict());
        QVERIFY(!t.lastError());
        const QString separate = t.transcript().savedNoteID().value();
        QVERIFY(separate != id);
        QCOMPARE(f.note(separate)->folderID, f.note(id)->folderID);
        QCOMPARE(f.note(separate)->documentKind, NoteKind::Transcript);
        // Bo was chosen during the conflict, so changes made while syncing was blocked are not
        // lost.
        QVERIFY(f.note(separate)->bodyHTML.contains(u"<b>Bo</b>"_s));
        QCOMPARE(f.note(id)->bodyHTML, u"<div>My own words</div>"_s);
        // Later changes go to the new note only.
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"Bob"_s);
        QTRY_VERIFY(!t.transcript().generatedSyncRunning());
        QVERIFY(f.note(separate)->bodyHTML.contains(u"<b>Bob</b>"_s));
        QCOMPARE(f.note(id)->bodyHTML, u"<div>My own words</div>"_s);

        // An edit again, then an explicit overwrite wins over it.
        QVERIFY(waitForTask(f.notes.updateNote(separate, u"<div>Mine again</div>"_s, f.note(separate)->revision)));
        t.transcript().renameSpeaker(u"Speaker 2"_s, u"Bea"_s);
        QTRY_VERIFY(t.transcript().generatedSyncConflict());
        // Overwriting replaces the user's edit, which happens only through this explicit call. It
        // also lifts the block.
        waitForTask(t.transcript().overwriteNote());
        QVERIFY(!t.transcript().generatedSyncConflict());
        QVERIFY(!t.transcript().generatedSyncBlocked());
        QVERIFY(f.note(separate)->bodyHTML.contains(u"<b>Bea</b>"_s));
    }

    void overwritingANoteThatIsGoneKeepsTheConflict()
    {
        MeetingFixture f;
        MeetingTranscriber &t = *f.transcriber;
        QVERIFY(f.recordAndStop());
        const QString id = *t.transcript().savedNoteID();
        // A note in the trash cannot be rewritten, so the next sync ends in a conflict just as an
        // edit would.
        QVERIFY(waitForTask(f.notesFixture.store->trashNote(id, Date(800000000))));
        t.transcript().renameSpeaker(u"Speaker 1"_s, u"Ann"_s);
        QTRY_VERIFY(t.transcript().generatedSyncConflict());
        waitForTask(t.transcript().overwriteNote());
        QCOMPARE(t.lastError(), u"The note is unavailable — the transcript can be saved as a separate note."_s);
        // The conflict must stay open after the failed overwrite, or the user would lose the
        // choice of a separate note.
        QVERIFY(t.transcript().generatedSyncConflict());
        // The flag has to be cleared on failure too, so that the second choice can go ahead.
        QVERIFY(!t.transcript().conflictResolutionInFlight());
        // The other choice still works.
        waitForTask(t.transcript().saveTranscriptSeparately());
        QVERIFY(!t.transcript().generatedSyncConflict());
        QVERIFY(f.note(*t.transcript().savedNoteID())->bodyHTML.contains(u"<b>Ann</b>"_s));
    }

    void summariesAreAppliedOnlyToTheirOwnTranscript()
    {
        MeetingFixture f;
        // Both services can be held up by waiting for this object's name to change, which lets the
        // test choose when they answer.
        QObject gate;
        QStringList asked;
        bool holding = false;
        f.transcriber.reset();
        MeetingTranscriberServices services = f.services();
        // The text is taken by value, so the task owns its copy while it is suspended.
        services.transcript.summarize = [&](QString text) -> QCoro::Task<std::optional<QString>> {
            asked.append(text);
            if (holding)
                co_await qCoro(&gate, &QObject::objectNameChanged);
            co_return u"Ship on Friday <soon>."_s;
        };
        services.transcript.extractTasks = [&](QString) -> QCoro::Task<QStringList> {
            if (holding)
                co_await qCoro(&gate, &QObject::objectNameChanged);
            co_return QStringList{u"Ship the release"_s};
        };
        f.transcriber = std::make_unique<MeetingTranscriber>(f.notes, services);
        f.settleRecoveryCheck();
        MeetingTranscriber &t = *f.transcriber;
        // Nothing to summarise yet.
        waitForTask(t.transcript().summarize());
        QVERIFY(asked.isEmpty());
        QVERIFY(f.recordAndStop());

        waitForTask(t.transcript().summarize());
        QCOMPARE(asked, QStringList {t.transcript().transcriptText()});
        // The summary is kept as plain text and escaped only when the note's body is built.
        QCOMPARE(t.transcript().summary(), u"Ship on Friday <soon>."_s);
        QVERIFY(!t.transcript().summaryInProgress());
        QTRY_VERIFY(!t.transcript().generatedSyncRunning());
        QVERIFY(f.note(*t.transcript().savedNoteID())
                    ->bodyHTML.contains(u"<div><b>Summary</b></div><div>Ship on Friday "
                                        u"&lt;soon&gt;.</div>"_s));

        // A search under way answers a second request with the current list at once.
        holding = true;
        // The search starts at once and stops at the gate, so it counts as in progress before
        // anyone awaits it.
        QCoro::Task<QStringList> searching = t.transcript().findActionItems();
        QVERIFY(t.transcript().actionItemsInProgress());
        // The gate is still closed, so this request can only end by not joining the first search.
        // The list is empty because nothing has been found yet.
        QCOMPARE(waitForTask(t.transcript().findActionItems()), QStringList());
        // A summary whose transcript is replaced meanwhile is dropped.
        QCoro::Task<> summarizing = t.transcript().summarize();
        QVERIFY(t.transcript().summaryInProgress());
        // The reset comes while both answers are held back, so each of them arrives for a
        // transcript that is gone.
        QVERIFY(waitForTask(t.reset()));
        // The name changes from empty to a new value, which sends the signal once and releases
        // both tasks.
        gate.setObjectName(u"go"_s);
        waitForTask(summarizing);
        // The service did answer with a task, but the search returns the empty current list
        // instead.
        QCOMPARE(waitForTask(searching), QStringList());
        // The progress flags must be cleared even though the results were dropped, or later
        // requests would seem to be still running.
        QVERIFY(!t.transcript().summaryInProgress());
        QVERIFY(!t.transcript().actionItemsInProgress());
        QVERIFY(t.transcript().summary().isEmpty());
        QVERIFY(t.transcript().actionItems().isEmpty());
    }
};

TALVOR_TEST_MAIN(MeetingTranscriberTest)
#include "tst_meetingtranscriber.moc"

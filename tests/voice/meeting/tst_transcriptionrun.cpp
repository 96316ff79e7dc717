/*
 * Checks the diagnostic event that a meeting transcription leaves behind: its outcome, error
 * fields, duration bucket and header. Recorded joins a diagnostics center to the meeting fixture's
 * transcriber and collects what the center emits. A test scripts the recogniser's answer where it
 * needs to, records and stops, then waits for the event to turn up in runs().
 */
#include "tests/voice/meeting/MeetingFixture.h"
#include "tests/diagnostics/CenterFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The meeting fixture's transcriber recording into a consenting diagnostics center.
struct Recorded {
    // Members are destroyed in reverse order, so the fixture with its transcriber goes first, then
    // the event list, the center and the world. The transcriber holds a plain pointer to the
    // center and must not outlive it.
    CenterWorld world;
    std::unique_ptr<DiagnosticsCenter> center;
    std::unique_ptr<RecordedEvents> events;
    MeetingFixture f;

    explicit Recorded(bool consent = true, bool configured = true)
    {
        center = configured ? world.make() : world.make(std::nullopt);
        center->setConsent(consent);
        events = std::make_unique<RecordedEvents>(*center);
        // The diagnostics pointer has to be in the services before the transcriber is made from
        // them, so the fixture gets a new transcriber here.
        MeetingTranscriberServices services = f.services();
        services.diagnostics = center.get();
        f.transcriber = std::make_unique<MeetingTranscriber>(f.notes, services);
        f.settleRecoveryCheck();
    }

    // Keeps only the transcription events, in the order they arrived, so that other events from
    // the center do not disturb the counts.
    QList<DiagnosticEvent> runs() const
    {
        QList<DiagnosticEvent> found;
        for (const DiagnosticEvent &event : events->events) {
            if (event.operation == DiagnosticOperation::TranscriptionRun)
                found.append(event);
        }
        return found;
    }
};

} // namespace

class TranscriptionRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRunRecordsHowItEnded_data()
    {
        QTest::addColumn<QString>("speech");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("category");
        // -1 stands for an absent value: the test turns an empty errorCode or errorCategory into
        // -1 before it compares. A success must therefore carry neither, and the failed row a
        // category but no code.
        QTest::newRow("transcript") << u"words"_s << int(DiagnosticOutcome::Success) << -1 << -1;
        QTest::newRow("no speech") << u"silence"_s << int(DiagnosticOutcome::Failure)
                                   << int(DiagnosticErrorCode::DictationNoSpeech) << int(DiagnosticErrorCategory::Unexpected);
        QTest::newRow("failed") << u"error"_s << int(DiagnosticOutcome::Failure) << -1
                                << int(DiagnosticErrorCategory::Storage);
    }
    void everyRunRecordsHowItEnded()
    {
        QFETCH(QString, speech);
        QFETCH(int, outcome);
        QFETCH(int, code);
        QFETCH(int, category);
        Recorded r;
        // The words row keeps the fixture's own answer. For error the recogniser fails; for
        // silence it succeeds with no segments, which must still be recorded as a failure, with
        // DictationNoSpeech.
        if (speech != u"words"_s) {
            r.f.speech.answer = [speech](const QList<float> &, int) -> Result<QList<MeetingSpeechEngine::Segment>, QString> {
                if (speech == u"error"_s)
                    return Failure{u"The recogniser stopped."_s};
                return QList<MeetingSpeechEngine::Segment>{};
            };
        }
        r.f.recordAndStop();
        QTRY_COMPARE(r.runs().size(), 1);
        const DiagnosticEvent event = r.runs().first();
        QCOMPARE(event.name, DiagnosticEventName::FeatureUsed);
        QCOMPARE(event.feature, std::optional(DiagnosticFeature::Transcription));
        QCOMPARE(int(event.outcome.value()), outcome);
        QCOMPARE(event.errorCode ? int(*event.errorCode) : -1, code);
        QCOMPARE(event.errorCategory ? int(*event.errorCategory) : -1, category);
        // The scripted engine has no speech model: the system recogniser served the run.
        QCOMPARE(event.modelID, std::optional(DiagnosticEngine::AppleSpeech));
        QCOMPARE(event.modelInstalled, std::optional(false));
        // The header is the center's own, with this computer's architecture.
        QCOMPARE(event.architecture, r.center->makeEvent(DiagnosticEventName::FeatureUsed).architecture);
        QCOMPARE(event.sessionID, r.center->sessionID());
    }

    void theDurationOfTheRunIsBucketed_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("bucket");
        QTest::newRow("0.4 s") << 0.4 << int(DiagnosticDurationBucket::Under1s);
        // These two rows sit on either side of the limit: 119.9 still belongs to From30To120s,
        // while exactly 120 already counts as Over120s.
        QTest::newRow("119.9 s") << 119.9 << int(DiagnosticDurationBucket::From30To120s);
        QTest::newRow("120 s") << 120.0 << int(DiagnosticDurationBucket::Over120s);
    }
    void theDurationOfTheRunIsBucketed()
    {
        QFETCH(double, seconds);
        QFETCH(int, bucket);
        Recorded r;
        ScriptedSpeech::Answer words = [&r, seconds](const QList<float> &, int) {
            // The clock is moved while the recogniser is answering, so the run appears to last
            // that long without any real waiting. The segment stays at 0.1 to 0.9 s in each row,
            // which shows that the bucket does not follow the transcript's times.
            r.f.clock.advance(seconds);
            return Result<QList<MeetingSpeechEngine::Segment>, QString>(
                QList<MeetingSpeechEngine::Segment>{{u"We ship on Friday."_s, 0.1, 0.9}});
        };
        r.f.speech.answer = words;
        r.f.recordAndStop();
        QTRY_COMPARE(r.runs().size(), 1);
        QCOMPARE(int(r.runs().first().durationBucket.value()), bucket);
    }

    void twoRunsGiveTwoEventsAndNoConsentNone()
    {
        Recorded r;
        QVERIFY(r.f.recordAndStop());
        QVERIFY(r.f.recordAndStop());
        QTRY_COMPARE(r.runs().size(), 2);

        // Each of these two lacks one condition only: the first is configured without consent, the
        // second has consent but a center made with std::nullopt.
        Recorded off(false);
        QVERIFY(off.f.recordAndStop());
        Recorded unconfigured(true, false);
        QVERIFY(unconfigured.f.recordAndStop());
        // An event that must not come cannot be waited for, so the event loop runs for 50 ms to
        // let a late one arrive before the lists are checked.
        QTest::qWait(50);
        QVERIFY(off.runs().isEmpty());
        QVERIFY(unconfigured.runs().isEmpty());
    }
};

TALVOR_TEST_MAIN(TranscriptionRunTest)
#include "tst_transcriptionrun.moc"

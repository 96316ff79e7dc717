/*
 * Exercises the session life of a diagnostics center: start, crash report, screen times,
 * engagement, end, and the recorders that depend on a running session. A CenterWorld supplies the
 * clock, the uploader and the queue folder, and RunningCenter brings a center to the point where
 * its session runs and its launch is being sent. From there a test acts on the center and looks at
 * two places: the events it recorded and the events in its queue. Recording is asynchronous, so
 * expected events are polled for, while the absence of events is checked after a fixed wait. Tests
 * that hold the uploader do so before the session starts, so that the launch stays in the queue.
 */
#include "core/async/BlockingWait.h"
#include "tests/diagnostics/CenterFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Name = DiagnosticEventName;

namespace {

// A center that is on, with its session started and its launch sent.
struct RunningCenter {
    // Returns once the session has started and the launch upload is at least under way. A marker
    // passed in plays the part of an earlier run that did not end its session; nullopt leaves the
    // queue folder untouched.
    explicit RunningCenter(CenterWorld &world, std::optional<QByteArray> leftMarker = std::nullopt)
    {
        // The marker must be on disk before consent is given, because consent starts the session
        // and the start is what looks for it.
        if (leftMarker) {
            const QString marker = world.queueFolder() + u"/active-session.json"_s;
            QDir().mkpath(world.queueFolder());
            QFile file(marker);
            file.open(QIODevice::WriteOnly);
            file.write(*leftMarker);
        }
        center = world.make();
        // Attached before consent, so that nothing recorded during the start is missed. Tests that
        // count only their own events clear the list first.
        recorded = std::make_unique<RecordedEvents>(*center);
        center->setConsent(true);
        // setConsent does not wait for the session, so its start is polled for here. The upload
        // check below accepts two states, because an uploader that is not held may have finished
        // before the first look.
        QTRY_VERIFY(center->isSessionStarted());
        // The launch is on its way out (or out already).
        QTRY_VERIFY(center->connectionStatus() == DiagnosticsCenter::ConnectionStatus::Uploading
                    || center->connectionStatus() == DiagnosticsCenter::ConnectionStatus::LastUploadSucceeded);
    }

    // Gives the names oldest first by walking the summary backwards. After a crash this yields the
    // termination and then the launch, and after endSession the session end is last.
    QList<Name> queuedNames(CenterWorld &world)
    {
        QList<Name> names;
        const QList<DiagnosticsSummaryItem> summary = waitForTask(center->queue().summary(world.clock.now()));
        for (auto line = summary.rbegin(); line != summary.rend(); ++line)
            names.append(line->name);
        return names;
    }

    // Declared before the recorder, which is built on the center: members are destroyed in reverse
    // order, so the recorder goes while the center still exists.
    std::unique_ptr<DiagnosticsCenter> center;
    std::unique_ptr<RecordedEvents> recorded;
};

} // namespace

class DiagnosticsSessionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // It is the presence of a marker that counts as a crash, and its content only adds detail. A
    // marker with no last activity, or one that cannot be parsed, still gives a termination event,
    // filed under Lifecycle and Launch with no engine.
    void aSessionStartsWithItsLaunchAndTellsOfACrashedRun_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("marker");
        QTest::addColumn<QList<Name>>("queued");
        QTest::addColumn<std::optional<DiagnosticFeature>>("feature");
        QTest::addColumn<std::optional<DiagnosticOperation>>("operation");
        QTest::addColumn<std::optional<DiagnosticEngine>>("engine");
        // Holds the fields without the enclosing braces, so that each row can wrap them in an
        // object of its own, with or without the three "last" keys in front.
        const QByteArray base = R"("schema":2,"sessionID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","startedAt":"2026-01-31T08:05:09Z","updatedAt":"2026-01-31T08:05:09Z")";
        QTest::newRow("clean end before") << std::optional<QByteArray>() << QList<Name>{Name::AppLaunch}
                                          << std::optional<DiagnosticFeature>() << std::optional<DiagnosticOperation>()
                                          << std::optional<DiagnosticEngine>();
        QTest::newRow("crash during a request")
            << std::optional(R"({"lastEngine":"GemmaModel","lastFeature":"notes","lastOperation":"ai_request",)" + base + "}")
            << QList<Name>{Name::UnexpectedAppTermination, Name::AppLaunch} << std::optional(DiagnosticFeature::Notes)
            << std::optional(DiagnosticOperation::AiRequest) << std::optional(DiagnosticEngine::GemmaModel);
        QTest::newRow("crash with a bare marker")
            << std::optional("{" + base + "}") << QList<Name>{Name::UnexpectedAppTermination, Name::AppLaunch}
            << std::optional(DiagnosticFeature::Lifecycle) << std::optional(DiagnosticOperation::Launch)
            << std::optional<DiagnosticEngine>();
        QTest::newRow("crash with a damaged marker")
            << std::optional(QByteArray("{{")) << QList<Name>{Name::UnexpectedAppTermination, Name::AppLaunch}
            << std::optional(DiagnosticFeature::Lifecycle) << std::optional(DiagnosticOperation::Launch)
            << std::optional<DiagnosticEngine>();
    }

    void aSessionStartsWithItsLaunchAndTellsOfACrashedRun()
    {
        QFETCH(std::optional<QByteArray>, marker);
        QFETCH(QList<Name>, queued);
        QFETCH(std::optional<DiagnosticFeature>, feature);
        QFETCH(std::optional<DiagnosticOperation>, operation);
        QFETCH(std::optional<DiagnosticEngine>, engine);
        CenterWorld world;
        world.uploader->hold = true; // everything stays queued to be looked at
        RunningCenter running(world, marker);
        QTRY_COMPARE(running.queuedNames(world), queued);

        // The limit of 20 is well above the two events a start can queue here, so nothing is cut
        // off.
        const QList<QueuedDiagnostic> items = waitForTask(running.center->queue().dueBatch(20, world.clock.now()));
        // Only rows with a crash have a termination event, and it comes before the launch. For a
        // clean start the three optional columns are not compared.
        if (queued.size() == 2) {
            const DiagnosticEvent &ended = items.first().event;
            QCOMPARE(ended.feature, feature);
            QCOMPARE(ended.operation, operation);
            QCOMPARE(ended.modelID, engine);
            QCOMPARE(ended.errorCode, std::optional(DiagnosticErrorCode::UnexpectedAppTermination));
            // The report on the crashed run carries the same session ID as the launch, which is
            // the ID the center now uses.
            QCOMPARE(ended.sessionID, items.last().event.sessionID);
        }
        QCOMPARE(items.last().event.modelInstalled, std::optional(false));
        QCOMPARE(items.last().event.sessionID, running.center->sessionID());
        // A second start while the session runs does nothing.
        waitForTask(running.center->startSession());
        QCOMPARE(running.queuedNames(world), queued);
        world.uploader->hold = false;
        world.uploader->release();
    }

    void theLaunchSaysWhetherALocalModelIsInstalled()
    {
        CenterWorld world;
        world.uploader->hold = true;
        DiagnosticsCenter::Options options = world.options();
        // The option is read from the center's own options, so it has to be set before the center
        // is constructed; world.make() would leave no room for that.
        options.localModelInstalled = [] { return true; };
        DiagnosticsCenter center(testConfiguration(), options);
        center.setConsent(true);
        QTRY_COMPARE(waitForTask(center.queue().count(world.clock.now())), 1);
        QCOMPARE(waitForTask(center.queue().dueBatch(1, world.clock.now())).first().event.modelInstalled, std::optional(true));
        world.uploader->release();
    }

    void noSessionWithoutConsentOrConfiguration()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> unconfigured = world.make(std::nullopt);
        unconfigured->setConsent(true);
        // Awaiting an explicit start shows that the session is refused, and not merely that it has
        // yet to begin.
        waitForTask(unconfigured->startSession());
        QVERIFY(!unconfigured->isSessionStarted());
        // The opposite case: this center has a configuration but was never given consent.
        std::unique_ptr<DiagnosticsCenter> off = world.make();
        waitForTask(off->startSession());
        QVERIFY(!off->isSessionStarted());
        // Neither refused start may leave a marker, or the next real start would report a crash
        // that never happened.
        QVERIFY(!QFile::exists(world.queueFolder() + u"/active-session.json"_s));
    }

    void aConsentChangeDuringTheStartRecordsNothingOfIt()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        // A QCoro task runs at once up to its first suspension, so this start is already under way
        // under the first consent when the next two lines withdraw and renew it.
        QCoro::Task<> starting = center->startSession();
        center->setConsent(false);
        center->setConsent(true);
        waitForTask(starting);
        // Gives a surplus launch time to reach the uploader; polling would stop at the first good
        // answer and miss it.
        QTest::qWait(100);
        // Only the start under the second consent may record a launch.
        qsizetype launches = 0;
        for (qsizetype size : std::as_const(world.uploader->batchSizes))
            launches += size;
        // None is allowed as well as one, since the upload of the valid launch need not have
        // happened within the wait.
        QVERIFY(launches <= 1);
    }

    // A screen's time runs until another screen replaces it or it is closed, and the result is
    // recorded as a duration bucket under ViewDwell.
    void screensAreTimedAndCountedPerSession()
    {
        CenterWorld world;
        RunningCenter running(world);
        DiagnosticsCenter &center = *running.center;
        // Drops what the start recorded, so that the counts below hold screen times alone.
        running.recorded->events.clear();
        center.setActiveWorkspace(DiagnosticFeature::Calendar);
        world.clock.advance(0.4);
        center.setActiveWorkspace(DiagnosticFeature::Notes);
        world.clock.advance(2);
        center.setActiveWorkspace(DiagnosticFeature::Notes); // the same screen: its start stays
        world.clock.advance(3);
        center.setActiveWorkspace(DiagnosticFeature::Calendar);
        world.clock.advance(120);
        center.closeActiveWorkspace();
        center.setActiveWorkspace(DiagnosticFeature::Board);
        world.clock.advance(-50); // the clock was set back
        center.closeActiveWorkspace();
        // Five calls set a screen but there are four times, because setting Notes again ends
        // nothing.
        QTRY_COMPARE(running.recorded->events.size(), 4);
        QList<QPair<DiagnosticFeature, DiagnosticDurationBucket>> dwells;
        for (const DiagnosticEvent &event : running.recorded->events) {
            QCOMPARE(event.operation, std::optional(DiagnosticOperation::ViewDwell));
            dwells.append({*event.feature, *event.durationBucket});
        }
        // The times are 0.4, 2 + 3 = 5, 120 and -50 seconds. If the repeated Notes call had
        // restarted the clock, its time would be 3 and miss the 5 to 30 bucket. Exactly 5 and
        // exactly 120 fall into the higher bucket, and a negative time counts as the shortest.
        QCOMPARE(dwells, (QList<QPair<DiagnosticFeature, DiagnosticDurationBucket>>{
                             {DiagnosticFeature::Calendar, DiagnosticDurationBucket::Under1s},
                             {DiagnosticFeature::Notes, DiagnosticDurationBucket::From5To30s},
                             {DiagnosticFeature::Calendar, DiagnosticDurationBucket::Over120s},
                             {DiagnosticFeature::Board, DiagnosticDurationBucket::Under1s}}));
        // Dwell stays on the machine.
        QCOMPARE(running.queuedNames(world).count(Name::OperationResult), 0);

        // At most 24 measurements a session: 20 more screens make 20 events, then none.
        for (int index = 0; index < 30; ++index)
            center.setActiveWorkspace(index % 2 ? DiagnosticFeature::People : DiagnosticFeature::Settings);
        // The 30 calls end 29 screens, as the first finds none open. Together with the 4 earlier
        // times that would make 33, so the limit is really reached. The wait lets any surplus
        // event arrive before the count.
        QTest::qWait(50);
        QCOMPARE(running.recorded->events.size(), 24);
    }

    void aSessionIsEngagedAfterAStretchOfUse()
    {
        CenterWorld world;
        // Set before the center is made, as it is part of what the world hands over. The waits of
        // 250 ms below are longer than this delay of 0.15 seconds.
        world.engagementDelay = 0.15;
        RunningCenter running(world);
        DiagnosticsCenter &center = *running.center;
        center.closeActiveWorkspace(); // resigning active before the delay
        QTest::qWait(250);
        QVERIFY(!center.isSessionEngaged());
        // Closing the workspace does not rule out engagement for good: a newly started timer can
        // still complete it.
        center.startEngagementTimer();
        QTRY_VERIFY(center.isSessionEngaged());
        QTRY_COMPARE(running.recorded->names().count(Name::SessionEngaged), 1);
        center.closeActiveWorkspace();
        // The session is engaged by now, so another full delay must not add a second event.
        center.startEngagementTimer();
        QTest::qWait(250);
        QCOMPARE(running.recorded->names().count(Name::SessionEngaged), 1);
    }

    void theEndOfASessionIsQueuedAndItsMarkerRemoved()
    {
        CenterWorld world;
        // With the uploader held, the session end stays in the queue, where it can be looked for
        // after endSession returns.
        world.uploader->hold = true;
        RunningCenter running(world);
        DiagnosticsCenter &center = *running.center;
        // Copied before the end, because ending the session gives the center a new ID.
        const QUuid session = center.sessionID();
        waitForTask(center.endSession());
        QVERIFY(!center.isSessionStarted());
        // A marker that stayed behind would make the next start report this run as crashed.
        QVERIFY(!QFile::exists(world.queueFolder() + u"/active-session.json"_s));
        QCOMPARE(running.queuedNames(world).last(), Name::SessionEnd);
        QVERIFY(center.sessionID() != session);
        // Without a session, ending again changes nothing.
        const qsizetype queued = running.queuedNames(world).size();
        // Also guards against a second SessionEnd when two shutdown paths both end the session.
        waitForTask(center.endSession());
        QCOMPARE(running.queuedNames(world).size(), queued);
        world.uploader->release();
    }

    // Feature, engine and onboarding reports each claim a key for the session and are dropped when
    // it is taken, whereas operation failures claim none and repeat freely.
    void recordersReportOncePerSessionUpToSixtyFourKeys()
    {
        CenterWorld world;
        RunningCenter running(world);
        DiagnosticsCenter &center = *running.center;
        running.recorded->events.clear();

        center.recordFeatureUsed(DiagnosticFeature::Settings, DiagnosticOperation::SettingsChange, DiagnosticOutcome::Success);
        // Differs from the call above only in its outcome, which is not part of the key, so the
        // two calls give one event.
        center.recordFeatureUsed(DiagnosticFeature::Settings, DiagnosticOperation::SettingsChange, DiagnosticOutcome::Failure);
        center.recordEngineSelected(DiagnosticEngine::GemmaModel, DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest,
                                    DiagnosticOutcome::Success, 2.0, std::nullopt);
        center.recordEngineSelected(DiagnosticEngine::Heuristic, DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest,
                                    DiagnosticOutcome::Success, std::nullopt, std::nullopt);
        center.recordEngineSelected(DiagnosticEngine::GemmaModel, DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest,
                                    DiagnosticOutcome::Failure, std::nullopt, std::nullopt);
        center.recordOperationFailure(DiagnosticFeature::Reminders, DiagnosticOperation::EditItem,
                                      DiagnosticErrorCode::StoreWriteFailure, DiagnosticErrorCategory::Unexpected,
                                      std::nullopt);
        // Identical to the call before it, and still expected as a second OperationResult.
        center.recordOperationFailure(DiagnosticFeature::Reminders, DiagnosticOperation::EditItem,
                                      DiagnosticErrorCode::StoreWriteFailure, DiagnosticErrorCategory::Unexpected,
                                      std::nullopt);
        center.recordOnboardingResult(DiagnosticOperation::OnboardingStep, DiagnosticOutcome::Success);
        center.recordOnboardingResult(DiagnosticOperation::OnboardingStep, DiagnosticOutcome::Success);
        // Nine calls give six events: one for the feature, two for the engines, both failures and
        // one for onboarding. The order of the calls is kept.
        QTRY_COMPARE(running.recorded->names(),
                     (QList<Name>{Name::FeatureUsed, Name::EngineSelected, Name::EngineSelected, Name::OperationResult,
                                  Name::OperationResult, Name::OnboardingResult}));
        const DiagnosticEvent &feature = running.recorded->events[0];
        // recordFeatureUsed takes no duration, so the bucket must stay empty and not fall into the
        // shortest one.
        QCOMPARE(feature.durationBucket, std::nullopt);
        // The first engine call passed 2.0 seconds.
        QCOMPARE(running.recorded->events[1].durationBucket, std::optional(DiagnosticDurationBucket::From1To5s));
        QCOMPARE(running.recorded->events[1].modelID, std::optional(DiagnosticEngine::GemmaModel));
        // The caller names no feature for onboarding; the recorder fills it in.
        QCOMPARE(running.recorded->events[5].feature, std::optional(DiagnosticFeature::Onboarding));

        // 4 keys so far; 60 more fill the session, the 65th new one is refused.
        for (int index = 0; index < 60; ++index)
            QVERIFY(center.claimSessionSignal(u"test:%1"_s.arg(index)));
        // The keys in use are 1 for the feature, 2 for the engines, 1 for onboarding and the 60
        // just claimed, 64 in all.
        QVERIFY(!center.claimSessionSignal(u"test:new"_s));
        // A key that is already held is refused too: true means newly claimed, not merely present.
        QVERIFY(!center.claimSessionSignal(u"test:0"_s));
    }

    // The column counts all events of a row. A single call can pass several milestones, as 1.5
    // alone gives three. All three are passed by 0.8, so 0.9 adds nothing; 0.24 lies below the
    // first, and NaN passes none.
    void downloadMilestonesAreReportedOnce_data()
    {
        QTest::addColumn<QList<double>>("fractions");
        QTest::addColumn<int>("events");
        QTest::newRow("0.8 then 0.9") << QList<double>{0.8, 0.9} << 3;
        QTest::newRow("0.24") << QList<double>{0.24} << 0;
        QTest::newRow("not a number") << QList<double>{std::numeric_limits<double>::quiet_NaN()} << 0;
        QTest::newRow("0.3 then 0.6") << QList<double>{0.3, 0.6} << 2;
        QTest::newRow("above 1") << QList<double>{1.5} << 3;
    }

    void downloadMilestonesAreReportedOnce()
    {
        QFETCH(QList<double>, fractions);
        QFETCH(int, events);
        CenterWorld world;
        RunningCenter running(world);
        running.recorded->events.clear();
        for (double fraction : fractions)
            running.center->recordModelDownloadProgress(DiagnosticEngine::WhisperLargeV3Turbo, DiagnosticFeature::Dictation,
                                                        u"3.0"_s, fraction);
        // A fixed wait, because polling for 0 events would succeed at once and polling for 3 would
        // not notice a fourth.
        QTest::qWait(50);
        QCOMPARE(running.recorded->events.size(), events);
        for (const DiagnosticEvent &event : running.recorded->events) {
            QCOMPARE(event.name, Name::ModelDownloadProgress);
            QCOMPARE(event.modelID, std::optional(DiagnosticEngine::WhisperLargeV3Turbo));
            // Progress events say that the model is not installed, even when the fraction is at or
            // above 1.
            QCOMPARE(event.modelInstalled, std::optional(false));
        }
    }

    void recordersDoNothingWhileOff()
    {
        CenterWorld world;
        // The center has a configuration but no consent, so its recorders can be called while no
        // session exists.
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        RecordedEvents recorded(*center);
        center->recordFeatureUsed(DiagnosticFeature::Notes, DiagnosticOperation::Open, DiagnosticOutcome::Success);
        center->recordOperationFailure(DiagnosticFeature::Notes, DiagnosticOperation::Open,
                                       DiagnosticErrorCode::AiRequestFailure, DiagnosticErrorCategory::Unavailable,
                                       std::nullopt);
        // The key was never claimed, so the refusal comes from the center being off and not from a
        // duplicate.
        QVERIFY(!center->claimSessionSignal(u"use:notes:open"_s));
        QTest::qWait(30);
        QVERIFY(recorded.events.isEmpty());
    }

    void anEventBuiltUnderAnEarlierConsentIsDropped()
    {
        CenterWorld world;
        // Holding the upload keeps the launch in the queue, so the count taken below cannot drop
        // by itself.
        world.uploader->hold = true;
        RunningCenter running(world);
        DiagnosticsCenter &center = *running.center;
        const qsizetype before = running.queuedNames(world).size();
        running.recorded->events.clear();
        // Taken before the consent call, so that it names the consent that is about to be
        // replaced.
        const QUuid generation = center.consentGeneration();
        // The recording task waits for the event loop; the consent changes first.
        center.recordOperationFailure(DiagnosticFeature::Notes, DiagnosticOperation::Open,
                                      DiagnosticErrorCode::AiRequestFailure, DiagnosticErrorCategory::Unavailable,
                                      std::nullopt);
        // Consent was on already, yet giving it again starts a new generation, which is what makes
        // the pending recording stale.
        center.setConsent(true);
        QVERIFY(center.consentGeneration() != generation);
        // Passes the old generation directly, so the check is also reached without relying on the
        // timing of the recorder above.
        waitForTask(center.recordIfConsentUnchanged(testEvent(), generation));
        QTest::qWait(50);
        QVERIFY(running.recorded->events.isEmpty());
        // A stale event must stay out of the queue as well as out of the recorded list.
        QCOMPARE(running.queuedNames(world).size(), before);
        world.uploader->release();
    }
};

TALVOR_TEST_MAIN(DiagnosticsSessionsTest)
#include "tst_diagnosticssessions.moc"

#include "core/UuidText.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "tests/diagnostics/CenterFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Status = DiagnosticsCenter::ConnectionStatus;
using Erasure = DiagnosticsCenter::ErasureStatus;

namespace {

void writeIdentity(const CenterWorld &world, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(world.identityFile()).path());
    QFile file(world.identityFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Queues `count` due events straight into the center's queue.
void fillQueue(DiagnosticsCenter &center, const CenterWorld &world, int count)
{
    for (int index = 0; index < count; ++index)
        waitForTask(center.queue().enqueue(testEvent(world.clock.now()), world.clock.now()));
}

// Has `center` send `count` queued events in one batch, which the uploader holds on its way.
void holdABatchOnItsWay(DiagnosticsCenter &center, CenterWorld &world, int count)
{
    world.uploader->hold = true;
    fillQueue(center, world, count);
    world.uploader->batchSizes.clear();
    center.scheduleUpload();
    QTRY_COMPARE(world.uploader->batchSizes.size(), 1);
}

int queued(DiagnosticsCenter &center, const CenterWorld &world)
{
    return waitForTask(center.queue().count(world.clock.now()));
}

} // namespace

class DiagnosticsCenterFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAConfigurationNothingIsCollected()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make(std::nullopt);
        QVERIFY(!center->enabled());
        QCOMPARE(center->connectionStatus(), Status::NotConfigured);
        QCOMPARE(world.consentPreference(), std::optional(false));
        QVERIFY(!center->privacyStore());
        QCOMPARE(center->queue().directory(), world.queueFolder(u"V2"_s));

        QVERIFY(world.defaults.set(u"diagnosticsInstallationIDV2"_s, DefaultsValue(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s)));
        center->setConsent(true);
        QVERIFY(!center->enabled());
        QCOMPARE(world.consentPreference(), std::optional(false));
        QVERIFY(!world.defaults.contains(u"diagnosticsInstallationIDV2"_s));
        waitForTask(center->enqueue(testEvent()));
        QCOMPARE(queued(*center, world), 0);
    }

    void consentMakesATokenAndKeepsItWhenWithdrawn()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        QVERIFY(!center->enabled());
        QCOMPARE(center->connectionStatus(), Status::Disabled);
        QVERIFY(!QFile::exists(world.identityFile()));

        QSignalSpy enabled(center.get(), &DiagnosticsCenter::enabledChanged);
        center->setConsent(true);
        QVERIFY(center->enabled());
        QCOMPARE(center->connectionStatus(), Status::QueueEmpty);
        QCOMPARE(world.consentPreference(), std::optional(true));
        const std::optional<QString> token = center->privacyStore()->state().token;
        QVERIFY(token);
        QCOMPARE(center->installationID(), DiagnosticsPrivacyStore::installationID(*token));

        fillQueue(*center, world, 3);
        center->setConsent(false);
        QCOMPARE(enabled.size(), 2);
        QCOMPARE(center->connectionStatus(), Status::Disabled);
        QCOMPARE(world.consentPreference(), std::optional(false));
        QTRY_COMPARE(queued(*center, world), 0);
        QCOMPARE(center->privacyStore()->state().token, token);

        // A decision while off runs the whole cleanup again and still renews the generation.
        const QUuid generation = center->consentGeneration();
        center->setConsent(false);
        QVERIFY(center->consentGeneration() != generation);
        QCOMPARE(enabled.size(), 2);
    }

    void theStoredConsentIsReadAtStart_data()
    {
        QTest::addColumn<std::optional<bool>>("preference");
        QTest::addColumn<std::optional<bool>>("defaultConsent");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("first launch") << std::optional<bool>() << std::optional<bool>() << false;
        QTest::newRow("default on") << std::optional<bool>() << std::optional(true) << true;
        QTest::newRow("preference on") << std::optional(true) << std::optional<bool>() << true;
        QTest::newRow("preference off beats the default") << std::optional(false) << std::optional(true) << false;
    }

    void theStoredConsentIsReadAtStart()
    {
        QFETCH(std::optional<bool>, preference);
        QFETCH(std::optional<bool>, defaultConsent);
        QFETCH(bool, enabled);
        CenterWorld world;
        if (preference)
            QVERIFY(world.defaults.set(u"diagnosticsExplicitConsentV2"_s, DefaultsValue(*preference)));
        DiagnosticsCenter::Options options = world.options();
        options.defaultConsent = defaultConsent;
        DiagnosticsCenter center(testConfiguration(), options);
        QCOMPARE(center.enabled(), enabled);
        QCOMPARE(center.connectionStatus(), enabled ? Status::QueueEmpty : Status::Disabled);
    }

    void aDamagedIdentityLeavesDiagnosticsUnconfigured()
    {
        CenterWorld world;
        QVERIFY(world.defaults.set(u"diagnosticsExplicitConsentV2"_s, DefaultsValue(true)));
        writeIdentity(world, R"({"pendingErasure":true})");
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        QVERIFY(!center->isConfigured());
        QVERIFY(!center->enabled());
        QCOMPARE(center->connectionStatus(), Status::NotConfigured);
        QCOMPARE(world.consentPreference(), std::optional(false));
        QCOMPARE(center->queue().directory(), world.queueFolder());
        center->setConsent(true);
        QVERIFY(!center->enabled());
        QFile file(world.identityFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"pendingErasure":true})"));
    }

    void consentWithoutATokenIsDeclined()
    {
        CenterWorld world;
        QFile blocker(world.folder.filePath(u"PrivateDiagnosticsV3"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QVERIFY(!center->enabled());
        QCOMPARE(center->connectionStatus(), Status::Disabled);
        QCOMPARE(world.consentPreference(), std::optional(false));
    }

    void theInstallationIdentifierFollowsTheToken()
    {
        CenterWorld world;
        QVERIFY(world.defaults.set(u"diagnosticsInstallationIDV2"_s, DefaultsValue(u"not a uuid"_s)));
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        const QUuid stored = center->installationID();
        QVERIFY(!stored.isNull());
        QCOMPARE(world.defaults.string(u"diagnosticsInstallationIDV2"_s), std::optional(uuidText(stored)));
        QCOMPARE(center->installationID(), stored);

        center->setConsent(true);
        QCOMPARE(center->installationID(), DiagnosticsPrivacyStore::installationID(*center->privacyStore()->state().token));
    }

    void onlyEligibleEventsAreQueuedAndOnlyWhileOn()
    {
        CenterWorld world;
        world.uploader->lastingUploadAnswer = DiagnosticsUploadResult::RetryLater;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        waitForTask(center->enqueue(testEvent()));
        QCOMPARE(queued(*center, world), 0);
        center->setConsent(true);
        QTRY_COMPARE(center->connectionStatus(), Status::WaitingToUpload);
        const int launch = queued(*center, world);
        QCOMPARE(launch, 1);
        waitForTask(center->enqueue(testEvent(world.clock.now(), testToken(), DiagnosticEventName::FeatureUsed)));
        QCOMPARE(queued(*center, world), launch);
        waitForTask(center->enqueue(testEvent()));
        QCOMPARE(queued(*center, world), launch + 1);
    }

    // The whole way out, against a service of the test's own: consent on sends, consent off
    // does not.
    void consentedEventsReachTheServiceUnderTheToken()
    {
        LoopbackHttpServer server;
        server.serve("/functions/v1/diagnostics-v2", LoopbackResponse(200, "{}"));
        CenterWorld world;
        DiagnosticsCenter::Options options = world.options();
        options.uploader = std::make_shared<SupabaseDiagnosticsUploader>(LoopbackHttpServer::clientConfiguration(), 5000);
        options.clock = nullptr;
        DiagnosticsCenter center(testConfiguration(server.baseUrl()), options);

        center.recordPermissionResult(DiagnosticFeature::Calendar, DiagnosticOutcome::Denied,
                                      DiagnosticErrorCode::CalendarPermissionDenied, DiagnosticErrorCategory::Permission);
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());

        center.setConsent(true);
        QTRY_COMPARE(center.connectionStatus(), Status::LastUploadSucceeded); // the session's launch
        center.recordPermissionResult(DiagnosticFeature::Calendar, DiagnosticOutcome::Denied,
                                      DiagnosticErrorCode::CalendarPermissionDenied, DiagnosticErrorCategory::Permission);
        QTRY_COMPARE(server.requests().size(), 2);
        QTRY_COMPARE(center.connectionStatus(), Status::LastUploadSucceeded);
        QCOMPARE(center.queuedCount(), 0);

        const QString token = *center.privacyStore()->state().token;
        const LoopbackRequest last = server.requests().last();
        QCOMPARE(last.headers.value("x-talvor-diagnostics-token"), token.toUtf8());
        const QJsonObject event = QJsonDocument::fromJson(last.body).object().value(u"events"_s).toArray().first().toObject();
        QCOMPARE(event.value(u"name"_s).toString(), u"permission_result"_s);
        QCOMPARE(event.value(u"installationID"_s).toString(), uuidText(DiagnosticsPrivacyStore::installationID(token)));
        QCOMPARE(event.value(u"appLanguage"_s).toString(), u"ru"_s);
        QCOMPARE(event.value(u"releaseChannel"_s).toString(), u"app_store"_s);

        center.setConsent(false);
        center.recordPermissionResult(DiagnosticFeature::Calendar, DiagnosticOutcome::Success, std::nullopt, std::nullopt);
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 2);
    }

    void aPassSendsDueBatchesOneAfterAnother()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QTRY_COMPARE(center->connectionStatus(), Status::LastUploadSucceeded); // the launch
        world.uploader->batchSizes.clear();

        fillQueue(*center, world, 40);
        center->scheduleUpload();
        QTRY_VERIFY(!center->isUploading());
        QCOMPARE(world.uploader->batchSizes, (QList<qsizetype>{16, 16, 8}));
        QCOMPARE(center->connectionStatus(), Status::LastUploadSucceeded);
        QCOMPARE(center->retryDelaySeconds(), std::nullopt);
        QCOMPARE(world.uploader->tokens.last(), center->privacyStore()->state().token);
    }

    void rejectedBatchesLeaveAndAreNotASuccess()
    {
        CenterWorld world;
        world.uploader->lastingUploadAnswer = DiagnosticsUploadResult::Rejected;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QTRY_COMPARE(world.uploader->batchSizes.size(), 1); // the launch
        QTRY_VERIFY(!center->isUploading());
        fillQueue(*center, world, 20);
        center->scheduleUpload();
        QTRY_COMPARE(world.uploader->batchSizes.size(), 3);
        QTRY_VERIFY(!center->isUploading());
        QCOMPARE(queued(*center, world), 0);
        QCOMPARE(center->connectionStatus(), Status::QueueEmpty);
    }

    void heldBackBatchesWaitForTheirTime()
    {
        CenterWorld world;
        world.uploader->lastingUploadAnswer = DiagnosticsUploadResult::RetryLater;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        // The launch event was held back: the retry sleeps until it is due (its timer starts
        // once the queue has told when that is, after the status shows the wait).
        QTRY_COMPARE(center->connectionStatus(), Status::WaitingToUpload);
        QTRY_COMPARE(center->retryDelaySeconds(), std::optional(30.0));

        // A second due batch behind a held-back first one gets its own pass at once.
        fillQueue(*center, world, 20);
        world.uploader->uploadAnswers = {DiagnosticsUploadResult::RetryLater};
        world.uploader->lastingUploadAnswer = DiagnosticsUploadResult::Sent;
        world.uploader->batchSizes.clear();
        center->scheduleUpload();
        QCOMPARE(center->retryDelaySeconds(), std::nullopt);
        QTRY_VERIFY(world.uploader->batchSizes.size() >= 2);
        QCOMPARE(world.uploader->batchSizes.first(), 16);
        QTRY_COMPARE(queued(*center, world), 17);
        QTRY_COMPARE(center->retryDelaySeconds(), std::optional(30.0));
        QCOMPARE(world.uploader->batchSizes, (QList<qsizetype>{16, 4}));

        // The network coming back makes everything due again.
        world.uploader->batchSizes.clear();
        center->pathUpdated(false);
        QVERIFY(center->retryDelaySeconds());
        center->pathUpdated(true);
        QTRY_COMPARE(queued(*center, world), 0);
        QCOMPARE(world.uploader->batchSizes, (QList<qsizetype>{16, 1}));
    }

    void clearingTheQueueDropsTheAnswerInFlight()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QTRY_COMPARE(center->connectionStatus(), Status::LastUploadSucceeded); // the launch
        world.uploader->lastingUploadAnswer = DiagnosticsUploadResult::RetryLater;
        holdABatchOnItsWay(*center, world, 5);
        QCOMPARE(center->connectionStatus(), Status::Uploading);

        waitForTask(center->clearQueue());
        world.uploader->release();
        QTRY_COMPARE(center->connectionStatus(), Status::QueueEmpty);
        QTest::qWait(50);
        QCOMPARE(queued(*center, world), 0);
        QCOMPARE(center->retryDelaySeconds(), std::nullopt);
        QCOMPARE(center->connectionStatus(), Status::QueueEmpty);
    }

    void anErasureIsAskedForUntilTheServiceConfirmsIt()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        waitForTask(center->requestErasure());
        QCOMPARE(center->erasureStatus(), Erasure::Idle);

        center->setConsent(true);
        QTRY_VERIFY(center->isSessionStarted());
        fillQueue(*center, world, 3);
        world.uploader->erasureAnswers = {DiagnosticsErasureResult::NotConfirmed, DiagnosticsErasureResult::CannotSend};
        world.uploader->lastingErasureAnswer = DiagnosticsErasureResult::Erased;
        QList<Erasure> seen;
        connect(center.get(), &DiagnosticsCenter::erasureStatusChanged, center.get(),
                [&] { seen.append(center->erasureStatus()); });

        waitForTask(center->requestErasure());
        QVERIFY(!center->enabled());
        QCOMPARE(queued(*center, world), 0);
        QTRY_COMPARE(center->erasureStatus(), Erasure::Confirmed);
        QCOMPARE(world.uploader->erasures, 3);
        QCOMPARE(seen, (QList<Erasure>{Erasure::Pending, Erasure::InProgress, Erasure::Pending, Erasure::InProgress,
                                        Erasure::Pending, Erasure::InProgress, Erasure::Confirmed}));
        QCOMPARE(center->privacyStore()->state(), DiagnosticsPrivacyStore::State{});

        // Nothing left to erase.
        waitForTask(center->requestErasure());
        QCOMPARE(world.uploader->erasures, 3);
    }

    // A batch on its way when the erasure is asked for could reach the service after the
    // erasure was confirmed, under a token then forgotten: the erasure waits for its answer.
    void anErasureWaitsForTheUploadOnItsWay()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QTRY_COMPARE(center->connectionStatus(), Status::LastUploadSucceeded); // the launch
        world.uploader->lastingErasureAnswer = DiagnosticsErasureResult::Erased;
        holdABatchOnItsWay(*center, world, 3);

        waitForTask(center->requestErasure());
        QTest::qWait(50);
        QCOMPARE(world.uploader->erasures, 0);
        QCOMPARE(center->erasureStatus(), Erasure::InProgress);
        world.uploader->release();
        QTRY_COMPARE(center->erasureStatus(), Erasure::Confirmed);
        QCOMPARE(world.uploader->erasures, 1);
        QCOMPARE(world.uploader->batchSizes.size(), 1);
        QCOMPARE(center->privacyStore()->state(), DiagnosticsPrivacyStore::State{});
    }

    void aPendingErasureResumesAtTheNextStart()
    {
        CenterWorld world;
        QVERIFY(world.defaults.set(u"diagnosticsExplicitConsentV2"_s, DefaultsValue(true)));
        writeIdentity(world, R"({"pendingErasure":true,"token":")" + QByteArray(64, 'b') + R"("})");
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        QVERIFY(!center->enabled());
        QCOMPARE(world.consentPreference(), std::optional(false));
        QCOMPARE(center->erasureStatus(), Erasure::Pending);
        QTRY_VERIFY(world.uploader->erasures >= 2);
        // While it waits, consent cannot take effect.
        center->setConsent(true);
        QVERIFY(!center->enabled());
    }

    void aRequestThatCannotBeSavedChangesNothing()
    {
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        center->setConsent(true);
        QTRY_VERIFY(center->isSessionStarted());
        // A folder where the identity file belongs: its replacement cannot be written.
        QVERIFY(QFile::remove(world.identityFile()));
        QVERIFY(QDir().mkpath(world.identityFile()));
        waitForTask(center->requestErasure());
        QCOMPARE(center->erasureStatus(), Erasure::SaveFailed);
        QVERIFY(center->enabled());
        QVERIFY(center->privacyStore()->state().token);
        QCOMPARE(world.uploader->erasures, 0);
    }

    void statusTextsExistInBothLanguages()
    {
        QCOMPARE(connectionStatusText(Status::WaitingToUpload), u"Enabled, waiting to upload"_s);
        QCOMPARE(erasureStatusText(Erasure::Idle), QString());
        QCOMPARE(erasureStatusText(Erasure::InProgress), erasureStatusText(Erasure::Pending));
    }
};

TALVOR_TEST_MAIN(DiagnosticsCenterFlowTest)
#include "tst_diagnosticscenterflow.moc"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <sys/stat.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

const Date now(800000000);
constexpr double fourteenDays = 1209600;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QJsonObject storedItem(const DiagnosticEvent &event, int attempts = 0, Date next = now)
{
    return {{u"id"_s, uuidText(event.id)},
            {u"event"_s, event.toJson()},
            {u"attempts"_s, attempts},
            {u"nextAttemptAt"_s, diagnosticDateText(next)}};
}

mode_t modeOf(const QString &path)
{
    struct stat status;
    std::memset(&status, 0, sizeof status);
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

} // namespace

class DiagnosticsDiskQueueTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    std::unique_ptr<DiagnosticsDiskQueue> makeQueue(int limit = 200)
    {
        return std::make_unique<DiagnosticsDiskQueue>(m_folder->path(), limit, fourteenDays);
    }
    QString queueFile() const { return m_folder->filePath(u"Diagnostics/queue.json"_s); }
    QString markerFile() const { return m_folder->filePath(u"Diagnostics/active-session.json"_s); }

    static QList<DiagnosticEvent> enqueueMany(DiagnosticsDiskQueue &queue, int count, Date start = now)
    {
        QList<DiagnosticEvent> events;
        for (int index = 0; index < count; ++index) {
            events.append(testEvent(start.addingSeconds(index)));
            waitForTask(queue.enqueue(events.last(), start.addingSeconds(index)));
        }
        return events;
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void queuedEventsSurviveARestartOnWholeSeconds()
    {
        auto queue = makeQueue();
        DiagnosticEvent event = testEvent(now.addingSeconds(0.6));
        waitForTask(queue->enqueue(event, now.addingSeconds(0.6)));
        QCOMPARE(modeOf(queueFile()), mode_t(0600));
        QCOMPARE(modeOf(m_folder->filePath(u"Diagnostics"_s)), mode_t(0700));
        // Compact with sorted keys.
        const QByteArray stored = contentOf(queueFile());
        QCOMPARE(canonicalJson(QJsonDocument::fromJson(stored).array()), stored);

        queue = makeQueue();
        const QList<QueuedDiagnostic> due = waitForTask(queue->dueBatch(16, now.addingSeconds(1)));
        QCOMPARE(due.size(), 1);
        event.occurredAt = now;
        QCOMPARE(due.first(), (QueuedDiagnostic{event.id, event, 0, now}));
    }

    void theLimitDropsTheOldest()
    {
        auto queue = makeQueue(3);
        const QList<DiagnosticEvent> events = enqueueMany(*queue, 5);
        const QList<DiagnosticsSummaryItem> summary = waitForTask(queue->summary(now.addingSeconds(10)));
        QCOMPARE(summary.size(), 3);
        QCOMPARE(summary.first().id, events[4].id);
        QCOMPARE(summary.last().id, events[2].id);
    }

    void aTooLongOrInvalidEventIsNotQueued()
    {
        auto queue = makeQueue();
        DiagnosticEvent invalid = testEvent();
        invalid.deviceRegion = u"zz"_s;
        waitForTask(queue->enqueue(invalid, now));
        QCOMPARE(waitForTask(queue->count(now)), 0);
        QVERIFY(!QFile::exists(queueFile()));
        // The field checks keep every valid event far below the size cap.
        DiagnosticEvent largest = testEvent();
        largest.appVersion = largest.buildNumber = largest.deviceModel = largest.osBuild = QString(32, QLatin1Char('9'));
        largest.modelVersion = QString(80, QLatin1Char('9'));
        QVERIFY(DiagnosticsDiskQueue::encodedSize(largest) < DiagnosticsDiskQueue::largestEvent);
    }

    void theQueueFileIsReadUpToItsCap()
    {
        QJsonArray items{storedItem(testEvent())};
        QByteArray bytes = canonicalJson(items);
        bytes.append(QByteArray(DiagnosticsDiskQueue::largestQueueFile - bytes.size(), ' '));
        writeFile(queueFile(), bytes);
        QCOMPARE(waitForTask(makeQueue()->count(now)), 1);

        bytes.append(' ');
        writeFile(queueFile(), bytes);
        auto queue = makeQueue();
        QCOMPARE(waitForTask(queue->count(now)), 0);
        QCOMPARE(contentOf(queueFile()), bytes);
        waitForTask(queue->enqueue(testEvent(), now));
        QCOMPARE(QJsonDocument::fromJson(contentOf(queueFile())).array().size(), 1);
    }

    void anUndecodableQueueFileIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QJsonObject unknownName = storedItem(testEvent());
        QJsonObject event = unknownName.value(u"event"_s).toObject();
        event.insert(u"name"_s, u"app_crash"_s);
        unknownName.insert(u"event"_s, event);
        QJsonObject noAttempts = storedItem(testEvent());
        noAttempts.remove(u"attempts"_s);
        QJsonObject otherDate = storedItem(testEvent());
        otherDate.insert(u"nextAttemptAt"_s, u"2026-01-31 08:05:09"_s);
        QTest::newRow("unknown event name") << canonicalJson(QJsonArray{storedItem(testEvent()), unknownName});
        QTest::newRow("no attempts") << canonicalJson(QJsonArray{noAttempts});
        QTest::newRow("another date form") << canonicalJson(QJsonArray{otherDate});
        QTest::newRow("not JSON") << QByteArray("[{");
        QTest::newRow("an object") << QByteArray("{}");
    }

    void anUndecodableQueueFileIsDeleted()
    {
        QFETCH(QByteArray, content);
        writeFile(queueFile(), content);
        QCOMPARE(waitForTask(makeQueue()->count(now)), 0);
        QVERIFY(!QFile::exists(queueFile()));
    }

    void pruningTrimsAgesAndRewrites()
    {
        QJsonArray items;
        for (int index = 0; index < 250; ++index)
            items.append(storedItem(testEvent(now.addingSeconds(index))));
        writeFile(queueFile(), canonicalJson(items));
        auto queue = makeQueue();
        QCOMPARE(waitForTask(queue->count(now)), 200);
        const QJsonArray kept = QJsonDocument::fromJson(contentOf(queueFile())).array();
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.first().toObject(), items[50].toObject());

        // Retention: an event exactly 14 days old stays, a second older goes.
        QTemporaryDir other;
        DiagnosticsDiskQueue aged(other.path(), 200, fourteenDays);
        waitForTask(aged.enqueue(testEvent(now), now));
        waitForTask(aged.enqueue(testEvent(now.addingSeconds(1)), now.addingSeconds(1)));
        QCOMPARE(waitForTask(aged.count(now.addingSeconds(fourteenDays))), 2);
        QCOMPARE(waitForTask(aged.count(now.addingSeconds(fourteenDays + 1))), 1);
    }

    void dueBatchesAreClampedAndSkipWaitingItems_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("given");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("16") << 16 << 16;
        QTest::newRow("100") << 100 << 20;
    }

    void dueBatchesAreClampedAndSkipWaitingItems()
    {
        QFETCH(int, asked);
        QFETCH(int, given);
        auto queue = makeQueue();
        const QList<DiagnosticEvent> events = enqueueMany(*queue, 30);
        waitForTask(queue->markFailed({events[0].id, events[2].id}, now.addingSeconds(30)));
        const QList<QueuedDiagnostic> batch = waitForTask(queue->dueBatch(asked, now.addingSeconds(30)));
        QCOMPARE(batch.size(), given);
        QCOMPARE(batch.first().id, events[1].id);
        if (given > 1)
            QCOMPARE(batch[1].id, events[3].id);
    }

    void theSummaryShowsTheFiftyNewest()
    {
        auto queue = makeQueue();
        const QList<DiagnosticEvent> events = enqueueMany(*queue, 120);
        const QList<DiagnosticsSummaryItem> summary = waitForTask(queue->summary(now.addingSeconds(200)));
        QCOMPARE(summary.size(), 50);
        QCOMPARE(summary.first(), (DiagnosticsSummaryItem{events[119].id, events[119].name, events[119].occurredAt,
                                                          events[119].outcome}));
        QCOMPARE(summary.last().id, events[70].id);
    }

    void failuresWaitLongerUpToSixHours_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<double>("delay");
        QTest::newRow("1") << 1 << 1 << 30.0;
        QTest::newRow("2") << 2 << 2 << 60.0;
        QTest::newRow("10") << 10 << 10 << 15360.0;
        QTest::newRow("11") << 11 << 11 << 21600.0;
        QTest::newRow("13") << 13 << 12 << 21600.0;
    }

    void failuresWaitLongerUpToSixHours()
    {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(double, delay);
        auto queue = makeQueue();
        const DiagnosticEvent event = enqueueMany(*queue, 1).first();
        for (int failure = 0; failure < failures; ++failure)
            waitForTask(queue->markFailed({event.id}, now));
        QCOMPARE(waitForTask(queue->nextAttemptDate(now)), std::optional(now.addingSeconds(delay)));
        QVERIFY(waitForTask(queue->dueBatch(20, now.addingSeconds(delay - 1))).isEmpty());
        const QList<QueuedDiagnostic> due = waitForTask(queue->dueBatch(20, now.addingSeconds(delay)));
        QCOMPARE(due.size(), 1);
        QCOMPARE(due.first().attempts, attempts);
    }

    void theSameEventQueuedTwiceIsHandledTogether()
    {
        auto queue = makeQueue();
        const DiagnosticEvent event = testEvent();
        waitForTask(queue->enqueue(event, now));
        waitForTask(queue->enqueue(event, now));
        waitForTask(queue->markFailed({event.id}, now));
        QVERIFY(waitForTask(queue->dueBatch(20, now)).isEmpty());
        waitForTask(queue->markSent({event.id}));
        QCOMPARE(waitForTask(queue->count(now)), 0);
    }

    void markingRewritesTheFileEvenWhenNothingMatched()
    {
        auto queue = makeQueue();
        enqueueMany(*queue, 2);
        const QByteArray before = contentOf(queueFile());
        QVERIFY(QFile::remove(queueFile()));
        waitForTask(queue->markSent({}));
        QCOMPARE(contentOf(queueFile()), before);
    }

    void heldBackItemsCanAllBeMadeDue()
    {
        auto queue = makeQueue();
        QCOMPARE(waitForTask(queue->nextAttemptDate(now)), std::nullopt);
        waitForTask(queue->makeAllDue(now));
        QVERIFY(!QFile::exists(queueFile()));

        const QList<DiagnosticEvent> events = enqueueMany(*queue, 2);
        waitForTask(queue->markFailed({events[0].id}, now.addingSeconds(5)));
        QVERIFY(*waitForTask(queue->nextAttemptDate(now.addingSeconds(5))) <= now.addingSeconds(5));
        waitForTask(queue->makeAllDue(now.addingSeconds(6)));
        const QList<QueuedDiagnostic> due = waitForTask(queue->dueBatch(20, now.addingSeconds(6)));
        QCOMPARE(due.size(), 2);
        QCOMPARE(due.first().attempts, 1);
        waitForTask(queue->removeAll());
        QCOMPARE(contentOf(queueFile()), QByteArray("[]"));
    }

    void theSessionMarkerTellsOfTheRunBefore_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("previous");
        QTest::addColumn<std::optional<PreviousDiagnosticsRun>>("reported");
        const QByteArray base = R"("schema":2,"sessionID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","startedAt":"2026-01-31T08:05:09Z","updatedAt":"2026-01-31T08:05:09Z")";
        QTest::newRow("no marker") << std::optional<QByteArray>() << std::optional<PreviousDiagnosticsRun>();
        QTest::newRow("feature and operation")
            << std::optional(R"({"lastEventName":"operation_result","lastFeature":"notes","lastOperation":"ai_request",)" + base + "}")
            << std::optional(PreviousDiagnosticsRun{DiagnosticFeature::Notes, DiagnosticOperation::AiRequest, std::nullopt});
        QTest::newRow("all three")
            << std::optional(R"({"lastEngine":"GemmaModel","lastFeature":"notes","lastOperation":"ai_request",)" + base + "}")
            << std::optional(PreviousDiagnosticsRun{DiagnosticFeature::Notes, DiagnosticOperation::AiRequest,
                                                    DiagnosticEngine::GemmaModel});
        QTest::newRow("no last fields") << std::optional("{" + base + "}") << std::optional(PreviousDiagnosticsRun{});
        QTest::newRow("damaged") << std::optional(QByteArray("{\"schema\":")) << std::optional(PreviousDiagnosticsRun{});
        QTest::newRow("unknown feature")
            << std::optional(R"({"lastFeature":"garden",)" + base + "}") << std::optional(PreviousDiagnosticsRun{});
    }

    void theSessionMarkerTellsOfTheRunBefore()
    {
        QFETCH(std::optional<QByteArray>, previous);
        QFETCH(std::optional<PreviousDiagnosticsRun>, reported);
        if (previous)
            writeFile(markerFile(), *previous);
        auto queue = makeQueue();
        const QUuid session = QUuid::createUuid();
        QCOMPARE(waitForTask(queue->replaceSessionMarker(session, now.addingSeconds(0.4))), reported);

        const QByteArray written = contentOf(markerFile());
        QCOMPARE(written, canonicalJson(QJsonObject{{u"schema"_s, 2},
                                                    {u"sessionID"_s, uuidText(session)},
                                                    {u"startedAt"_s, diagnosticDateText(now)},
                                                    {u"updatedAt"_s, diagnosticDateText(now)}}));
        QCOMPARE(modeOf(markerFile()), mode_t(0600));
    }

    void queuedEventsRefreshAnExistingMarkerOnly()
    {
        auto queue = makeQueue();
        waitForTask(queue->enqueue(testEvent(), now));
        QVERIFY(!QFile::exists(markerFile()));

        const QUuid session = QUuid::createUuid();
        QVERIFY(!waitForTask(queue->replaceSessionMarker(session, now)));
        DiagnosticEvent event = testEvent(now.addingSeconds(7));
        event.modelID = DiagnosticEngine::Heuristic;
        waitForTask(queue->enqueue(event, now.addingSeconds(7)));
        const QJsonObject marker = QJsonDocument::fromJson(contentOf(markerFile())).object();
        QCOMPARE(marker.value(u"updatedAt"_s).toString(), diagnosticDateText(now.addingSeconds(7)));
        QCOMPARE(marker.value(u"startedAt"_s).toString(), diagnosticDateText(now));
        QCOMPARE(marker.value(u"lastEventName"_s).toString(), u"operation_result"_s);
        QCOMPARE(marker.value(u"lastFeature"_s).toString(), u"notes"_s);
        QCOMPARE(marker.value(u"lastEngine"_s).toString(), u"Heuristic"_s);

        waitForTask(queue->removeSessionMarker());
        QVERIFY(!QFile::exists(markerFile()));
        waitForTask(queue->removeSessionMarker());
    }
};

TALVOR_TEST_MAIN(DiagnosticsDiskQueueTest)
#include "tst_diagnosticsdiskqueue.moc"

/*
 * Times two steps in the life of a diagnostic event: storing it in the DiagnosticsDiskQueue and
 * encoding a batch as an upload body. Both take their events from eventAt, which fills in the same
 * values except for a fresh UUID and the given time. The queue's tasks are waited for one by one,
 * so a timing covers the finished enqueue and not just its start.
 */
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsConfiguration.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "diagnostics/DiagnosticsUploader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

const Date start(800000000);

QCoreApplication &application()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static like the application itself.
    static int argc = 1;
    static char name[] = "bench_diagnostics_queue";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

DiagnosticEvent eventAt(Date occurredAt)
{
    static const DiagnosticProcessFacts facts{QStringLiteral("1.4.0"), QStringLiteral("140"), QStringLiteral("12.0"),
                                              QStringLiteral("Standard-PC"), QStringLiteral("6.1.0-18-amd64"),
                                              DiagnosticArchitecture::X86_64};
    DiagnosticEvent event = DiagnosticEvent::make(
        DiagnosticEventName::OperationResult, DiagnosticsPrivacyStore::installationID(QString(64, QLatin1Char('a'))),
        QUuid::createUuid(), DiagnosticsConfiguration::v2EndpointPath.toString(), DiagnosticAppLanguage::English,
        occurredAt, facts);
    event.feature = DiagnosticFeature::Notes;
    event.operation = DiagnosticOperation::AiRequest;
    event.outcome = DiagnosticOutcome::Failure;
    event.errorCode = DiagnosticErrorCode::AiRequestFailure;
    event.errorCategory = DiagnosticErrorCategory::Unavailable;
    event.modelID = DiagnosticEngine::GemmaModel;
    return event;
}

// One enqueue into a queue already holding range(0) items; the queue rewrites its whole file
// durably each time. At 200 the oldest item is dropped on the way.
void BM_EnqueueAtQueued(benchmark::State &state)
{
    application();
    QTemporaryDir folder;
    DiagnosticsDiskQueue queue(folder.path(), 200, 1209600);
    const qint64 queued = state.range(0);
    Date now = start;
    for (qint64 index = 0; index < queued; ++index) {
        // The clock moves on one second per event, so the events have distinct times and a clear
        // oldest one.
        now = now.addingSeconds(1);
        waitForTask(queue.enqueue(eventAt(now), now));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Keep the queue at its size: one item out before each measured one goes in.
        if (queued == 0) {
            // The enqueue of the iteration before left one item, so the queue is emptied again.
            waitForTask(queue.removeAll());
        } else if (queued < 200) {
            // At 100, one item leaves and the timed enqueue brings the queue back from 99 to 100.
            // At 200 nothing is taken out, so that the drop of the oldest falls inside the timing.
            QList<QueuedDiagnostic> oldest = waitForTask(queue.dueBatch(1, now));
            waitForTask(queue.markSent({oldest.first().id}));
        }
        now = now.addingSeconds(1);
        const DiagnosticEvent event = eventAt(now);
        state.ResumeTiming();
        waitForTask(queue.enqueue(event, now));
    }
    // Taken after the last enqueue, so the case that starts from an empty queue shows the size
    // with one item.
    state.counters["file bytes"] = double(QFileInfo(queue.queueFile()).size());
}
BENCHMARK(BM_EnqueueAtQueued)->Arg(0)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The upload body of a full batch of 20 events.
void BM_EncodeBody(benchmark::State &state)
{
    // Built before the loop, so the timing covers the encoding alone.
    QList<DiagnosticEvent> events;
    for (int index = 0; index < 20; ++index)
        events.append(eventAt(start.addingSeconds(index)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray body = SupabaseDiagnosticsUploader::body(events);
        bytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["body bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeBody)->Unit(benchmark::kMicrosecond);

} // namespace

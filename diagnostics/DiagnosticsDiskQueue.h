#pragma once

#include "core/Date.h"
#include "core/async/SerialQueue.h"
#include "diagnostics/DiagnosticEvent.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace talvor {

// One event waiting in the queue, with its failed attempts and the moment it is due again.
struct QueuedDiagnostic {
    QUuid id;
    DiagnosticEvent event;
    int attempts = 0;
    Date nextAttemptAt;

    bool operator==(const QueuedDiagnostic &) const = default;
};

// What the marker of a run that never ended its session said about its last queued event.
struct PreviousDiagnosticsRun {
    std::optional<DiagnosticFeature> lastFeature;
    std::optional<DiagnosticOperation> lastOperation;
    std::optional<DiagnosticEngine> lastEngine;

    bool operator==(const PreviousDiagnosticsRun &) const = default;
};

// The consented events on disk until the service accepted them, and the marker of the
// running session, in "<storage>/Diagnostics/queue.json" and "active-session.json". A serial
// store: every call runs on its own thread, one at a time, and is awaited; none fails, file
// problems stay inside (an unreadable queue starts empty, an undecodable one is deleted, a
// failed write keeps the change in memory). It never reads the clock: callers pass `now`.
class DiagnosticsDiskQueue {
public:
    static constexpr qsizetype largestEvent = 4096;
    static constexpr qsizetype largestQueueFile = 1048576;
    static constexpr qsizetype largestMarkerFile = 4096;
    static constexpr int summaryLength = 50;
    static constexpr int attemptsCap = 12;

    // `limit` at least 1 item, `retentionSeconds` at least 60. Reads the queue file on its first call.
    DiagnosticsDiskQueue(const QString &storageFolder, int limit, double retentionSeconds);
    ~DiagnosticsDiskQueue();

    QString directory() const;
    QString queueFile() const;
    QString markerFile() const;

    // Queues an event that passes the field checks and is at most 4096 bytes of JSON, due at
    // once; beyond the limit the oldest go. Refreshes the session marker when one is readable.
    QCoro::Task<> enqueue(DiagnosticEvent event, Date now);
    // After pruning (age, field checks, limit): the number of items.
    QCoro::Task<int> count(Date now);
    // After pruning: the 50 newest items, newest first.
    QCoro::Task<QList<DiagnosticsSummaryItem>> summary(Date now);
    // After pruning: the due items in queue order, at most `count` clamped to 1...20.
    QCoro::Task<QList<QueuedDiagnostic>> dueBatch(int count, Date now);
    QCoro::Task<> markSent(QSet<QUuid> ids);
    // One more attempt (at most 12) and a wait of 30 s doubling per attempt, at most 6 hours.
    QCoro::Task<> markFailed(QSet<QUuid> ids, Date now);
    // After pruning: the earliest due time of any item; none for an empty queue.
    QCoro::Task<std::optional<Date>> nextAttemptDate(Date now);
    // After pruning: every waiting item due now (attempts kept); nothing written when empty.
    QCoro::Task<> makeAllDue(Date now);
    QCoro::Task<> removeAll();
    // Reports the marker a previous run left (none without a file; empty fields when it could
    // not be read) and writes the marker of the session starting now.
    QCoro::Task<std::optional<PreviousDiagnosticsRun>> replaceSessionMarker(QUuid sessionID, Date now);
    QCoro::Task<> removeSessionMarker();

    // The byte length of the event's JSON as the queue file holds it.
    static qsizetype encodedSize(const DiagnosticEvent &event);
    // The wait after the failure that brought an item to `attempts`.
    static double retryDelaySeconds(int attempts);

    class Items;

private:
    std::unique_ptr<Items> m_items;
    SerialQueue m_serial;
};

} // namespace talvor

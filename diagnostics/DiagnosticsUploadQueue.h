#pragma once

#include "core/Clock.h"
#include "diagnostics/DiagnosticEvent.h"
#include "diagnostics/DiagnosticsConfiguration.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace talvor {

class DiagnosticsDiskQueue;
class DiagnosticsPrivacyStore;
class DiagnosticsUploading;

// The consented events waiting on disk and their way to the service: passes of batches of 16
// while diagnostics are on, a growing wait after a refused batch, a new pass when the network
// comes back; with the queue's count, summary and status for the settings pane. Main thread
// only.
class DiagnosticsUploadQueue : public QObject {
    Q_OBJECT

public:
    enum class ConnectionStatus {
        NotConfigured,
        Disabled,
        QueueEmpty,
        WaitingToUpload,
        Uploading,
        LastUploadSucceeded
    };
    Q_ENUM(ConnectionStatus)

    // The consent in effect, read on every call; each must outlive the queue.
    struct Consent {
        const bool &enabled;
        const std::optional<DiagnosticsConfiguration> &configuration;
        const std::unique_ptr<DiagnosticsPrivacyStore> &privacyStore;
    };

    static constexpr int batchSize = 16;
    static constexpr double longestWaitSeconds = 21600;

    DiagnosticsUploadQueue(std::unique_ptr<DiagnosticsDiskQueue> queue, std::shared_ptr<DiagnosticsUploading> uploader,
                           Consent consent, const Clock &clock, bool connectivityMonitoring, QObject *parent = nullptr);
    ~DiagnosticsUploadQueue() override;

    qint64 queuedCount() const { return m_queuedCount; }
    const QList<DiagnosticsSummaryItem> &queueSummary() const { return m_queueSummary; }
    ConnectionStatus connectionStatus() const { return m_connectionStatus; }
    DiagnosticsDiskQueue &queue() { return *m_queue; }

    // The status of an idle queue under the consent in effect.
    void showConsent();
    // Brings the count, the summary and the status up to date with the queue.
    QCoro::Task<> refreshQueueStatus();
    // Admits one eligible event into the queue while diagnostics are on.
    QCoro::Task<> enqueue(DiagnosticEvent event);

    void startConnectivityMonitoring();
    void stopConnectivityMonitoring();
    // A new network path status; a return after a known absence makes held-back events due.
    void pathUpdated(bool satisfied);

    // Starts an upload pass when on, configured and none runs.
    void scheduleUpload();
    // Stops the running pass and the sleeping retry.
    void cancelUploads();
    // Stops uploading and empties the local queue.
    QCoro::Task<> clearQueue();
    // Empties the queue and its session marker (the consent was withdrawn).
    QCoro::Task<> forgetQueue();
    // The wait of the sleeping retry; none when none sleeps.
    std::optional<double> retryDelaySeconds() const;
    bool isUploading() const { return m_uploadTask != nullptr; }
    // Returns once no batch is on its way to the service. A cancelled pass leaves the batch it
    // sent on its way until its answer comes (or its time runs out).
    QCoro::Task<> waitForBatchesOnTheirWay();

Q_SIGNALS:
    void queuedCountChanged();
    void queueSummaryChanged();
    void connectionStatusChanged();
    // A batch on its way to the service got its answer, whatever it was.
    void batchAnswered();

private:
    // Stores `value` and notifies through `changed` only when it differs.
    template <typename T> void assign(T &member, T value, void (DiagnosticsUploadQueue::*changed)());
    void setQueuedCount(qint64 count);
    void setQueueSummary(QList<DiagnosticsSummaryItem> summary);
    void setConnectionStatus(ConnectionStatus status);
    QCoro::Task<> runUploadPass(std::shared_ptr<bool> cancelled);
    QCoro::Task<> uploadTaskBody(std::shared_ptr<bool> cancelled);
    QCoro::Task<> scheduleRetry();
    QCoro::Task<> handlePathUpdate(bool satisfied);

    Consent m_consent;
    const Clock &m_clock;
    bool m_connectivityMonitoring;
    std::unique_ptr<DiagnosticsDiskQueue> m_queue;
    std::shared_ptr<DiagnosticsUploading> m_uploader;
    qint64 m_queuedCount = 0;
    QList<DiagnosticsSummaryItem> m_queueSummary;
    ConnectionStatus m_connectionStatus = ConnectionStatus::NotConfigured;
    bool m_uploadInProgress = false;
    // Batches sent whose answer has not come yet.
    int m_batchesOnTheirWay = 0;
    // The cancellation flag of the running upload task; none while none runs.
    std::shared_ptr<bool> m_uploadTask;
    QTimer m_retryTimer;
    bool m_pathMonitoring = false;
    std::optional<bool> m_lastPathSatisfied;
};

} // namespace talvor

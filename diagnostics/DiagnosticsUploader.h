#pragma once

#include "diagnostics/DiagnosticEvent.h"
#include "diagnostics/DiagnosticsConfiguration.h"

#include <QCoroTask>
#include <QList>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace talvor {

enum class DiagnosticsUploadResult { Sent, RetryLater, Rejected };
enum class DiagnosticsErasureResult { Erased, NotConfirmed, CannotSend };

// How the center reaches the diagnostics service: one request per call, a result value back.
class DiagnosticsUploading {
public:
    virtual ~DiagnosticsUploading() = default;
    virtual QCoro::Task<DiagnosticsUploadResult> upload(QList<DiagnosticEvent> events,
                                                        DiagnosticsConfiguration configuration,
                                                        std::optional<QString> token) = 0;
    virtual QCoro::Task<DiagnosticsErasureResult> erase(DiagnosticsConfiguration configuration, QString token) = 0;
};

// The diagnostics function of the configured service over HTTPS: a POST of 1 to 20 checked
// events, a DELETE to erase what the token sent. Each request has a network access of its
// own (no cookies, no cache) and follows no redirect, so the key and token headers never
// reach another host.
class SupabaseDiagnosticsUploader final : public DiagnosticsUploading {
public:
    static constexpr qsizetype largestBatch = 20;
    static constexpr qsizetype largestBody = 98304;
    static constexpr int defaultTimeoutMilliseconds = 15000;

    // `ssl` replaces the default TLS configuration (tests trust their own server with it).
    explicit SupabaseDiagnosticsUploader(std::optional<QSslConfiguration> ssl = std::nullopt,
                                         int timeoutMilliseconds = defaultTimeoutMilliseconds);

    QCoro::Task<DiagnosticsUploadResult> upload(QList<DiagnosticEvent> events, DiagnosticsConfiguration configuration,
                                                std::optional<QString> token) override;
    QCoro::Task<DiagnosticsErasureResult> erase(DiagnosticsConfiguration configuration, QString token) override;

    // The field checks of every queued and sent event: schema 1, the version, channel, system,
    // device and model texts of the allowed characters and lengths, a two-letter region.
    static bool isValid(const DiagnosticEvent &event);
    // 1 to `maxLength` user-perceived characters, each a letter, a number or one of `extra`.
    static bool isAllowedText(const QString &text, int maxLength, QStringView extra);
    // The upload body: {"events":[...]} with sorted keys, compact.
    static QByteArray body(const QList<DiagnosticEvent> &events);

private:
    std::optional<QSslConfiguration> m_ssl;
    int m_timeoutMilliseconds;
};

} // namespace talvor

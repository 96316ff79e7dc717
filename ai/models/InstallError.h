#pragma once

#include "ai/models/ModelCatalog.h"
#include "core/Result.h"

#include <QString>

namespace talvor {

// Why a step of an installation did not finish: a failure with its code, or a cancellation
// (a pause or a removal). `detail` says what happened for the log; users see the code's message.
class InstallError {
public:
    InstallError() = default;
    static InstallError failed(FailureCode code, QString detail = {}) { return InstallError(false, code, std::move(detail)); }
    static InstallError storageFailure(QString detail) { return failed(FailureCode::StorageFailure, std::move(detail)); }
    static InstallError cancelled() { return InstallError(true, FailureCode::DownloadNetworkFailure, {}); }

    bool isCancellation() const { return m_cancelled; }
    // Meaningful only for a failure.
    FailureCode code() const { return m_code; }
    const QString &detail() const { return m_detail; }

    bool operator==(const InstallError &) const = default;

private:
    InstallError(bool cancelled, FailureCode code, QString detail)
        : m_cancelled(cancelled), m_code(code), m_detail(std::move(detail))
    {
    }

    bool m_cancelled = false;
    FailureCode m_code = FailureCode::StorageFailure;
    QString m_detail;
};

template <typename T>
using InstallResult = Result<T, InstallError>;

} // namespace talvor

/*
 * Keeps a mutex-guarded list of injected errors, from which take hands out the first match and
 * uses it up by count.
 */
#include "platform/cloud/CloudFaultPlan.h"

#include <QMutexLocker>

namespace talvor {

void CloudFaultPlan::add(CloudFault fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.append(std::move(fault));
}

void CloudFaultPlan::clear()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

std::optional<CloudError> CloudFaultPlan::take(CloudOperation operation, const QString &recordName)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        CloudFault &fault = m_faults[i];
        if (fault.operation != operation || (!fault.recordName.isEmpty() && fault.recordName != recordName))
            continue;
        CloudError error = CloudError::make(fault.code, QStringLiteral("injected fault"));
        error.retryAfterSeconds = fault.retryAfterSeconds;
        // With times at 2, the first call leaves 1 and the second reaches 0 and removes the fault;
        // a negative count is never lowered. The error is copied out beforehand because removeAt
        // invalidates the reference.
        if (fault.times > 0 && --fault.times == 0)
            m_faults.removeAt(i);
        return error;
    }
    return std::nullopt;
}

} // namespace talvor

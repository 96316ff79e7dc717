/*
 * Sorts durations and memory sizes into coarse classes and names the build's architecture, so that
 * events carry a class instead of the exact figure.
 */
#include "diagnostics/DiagnosticVocabulary.h"

#include <QSysInfo>

#include <cmath>

#include <unistd.h>

namespace talvor {

DiagnosticDurationBucket durationBucket(double seconds)
{
    // NaN needs its own test: each comparison with it is false, so it would otherwise fall through
    // to Over120s.
    if (std::isnan(seconds) || seconds < 1)
        return DiagnosticDurationBucket::Under1s;
    if (seconds < 5)
        return DiagnosticDurationBucket::From1To5s;
    if (seconds < 30)
        return DiagnosticDurationBucket::From5To30s;
    if (seconds < 120)
        return DiagnosticDurationBucket::From30To120s;
    return DiagnosticDurationBucket::Over120s;
}

DiagnosticMemoryCategory memoryCategory(quint64 bytes)
{
    constexpr quint64 gib = quint64(1) << 30;
    if (bytes < 9 * gib)
        return DiagnosticMemoryCategory::UpTo8GiB;
    // Nothing is rounded up, so a machine reporting 15.5 GiB lands in From9To15GiB.
    if (bytes < 16 * gib)
        return DiagnosticMemoryCategory::From9To15GiB;
    if (bytes < 32 * gib)
        return DiagnosticMemoryCategory::From16To31GiB;
    return DiagnosticMemoryCategory::From32GiB;
}

DiagnosticMemoryCategory currentMemoryCategory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0)
        return DiagnosticMemoryCategory::UpTo8GiB;
    // Both factors are widened before multiplying: 4194304 pages of 4096 bytes make 16 GiB, too
    // much for a 32-bit long.
    return memoryCategory(quint64(pages) * quint64(pageSize));
}

DiagnosticArchitecture currentArchitecture()
{
    const QString architecture = QSysInfo::buildCpuArchitecture();
    if (architecture == QLatin1String("x86_64"))
        return DiagnosticArchitecture::X86_64;
    if (architecture == QLatin1String("arm64"))
        return DiagnosticArchitecture::Arm64;
    return DiagnosticArchitecture::Unknown;
}

} // namespace talvor

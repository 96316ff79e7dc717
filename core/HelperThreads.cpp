#include "core/HelperThreads.h"

#include <QThread>

#include <algorithm>

namespace talvor {

size_t mostHelperThreads()
{
    // The processors of the process's own affinity mask, not those of the machine.
    static const size_t threads = size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
    return threads;
}

} // namespace talvor

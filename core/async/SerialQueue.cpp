#include "core/async/SerialQueue.h"

#include <QThread>

namespace talvor {

SerialQueue::SerialQueue()
{
    m_pool.setMaxThreadCount(1);
    // The one thread stays for the queue's life, so every call runs on the same thread.
    m_pool.setExpiryTimeout(-1);
}

SerialQueue::~SerialQueue()
{
    m_pool.waitForDone();
}

bool SerialQueue::isCurrent() const
{
    return m_pool.contains(QThread::currentThread());
}

} // namespace talvor

#include "platform/cloud/CloudSerialQueue.h"

#include <QThread>

namespace talvor {

CloudSerialQueue::CloudSerialQueue()
{
    m_pool.setMaxThreadCount(1);
    // The one thread stays for the queue's life, so every call runs on the same thread.
    m_pool.setExpiryTimeout(-1);
}

CloudSerialQueue::~CloudSerialQueue()
{
    m_pool.waitForDone();
}

bool CloudSerialQueue::isCurrent() const
{
    return m_pool.contains(QThread::currentThread());
}

} // namespace talvor

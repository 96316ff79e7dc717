#include "app/BackgroundRead.h"

#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

namespace talvor {

BackgroundRead::BackgroundRead(std::function<void()> read) : m_ended(std::make_shared<QSemaphore>())
{
    m_future = QtConcurrent::run([read = std::move(read), ended = m_ended] {
        read();
        ended->release();
    });
}

bool BackgroundRead::waitFor(std::chrono::milliseconds timeout) const
{
    if (!m_ended)
        return true;
    // The permit is put back: every later wait ends at once.
    if (!m_ended->tryAcquire(1, int(timeout.count())))
        return false;
    m_ended->release();
    return true;
}

} // namespace talvor

#include "platform/memorypressure/MemoryPressureWatch.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvor {

namespace {

Q_LOGGING_CATEGORY(memoryPressureLog, "talvor.platform.memorypressure")

// Stalled microseconds within a window of microseconds; a window of 2 s is the shortest
// that an unprivileged process may ask for.
constexpr const char *warningTrigger = "some 150000 2000000";
constexpr const char *criticalTrigger = "full 150000 2000000";

} // namespace

MemoryPressureWatch::MemoryPressureWatch(QString path, QObject *parent)
    : QObject(parent)
{
    if (!addTrigger(path, Level::Warning, warningTrigger) || !addTrigger(path, Level::Critical, criticalTrigger)) {
        for (const Trigger &trigger : std::as_const(m_triggers)) {
            delete trigger.notifier;
            ::close(trigger.descriptor);
        }
        m_triggers.clear();
        qCInfo(memoryPressureLog) << "memory pressure is not watched:" << *m_unavailableReason;
    }
}

MemoryPressureWatch::~MemoryPressureWatch()
{
    for (const Trigger &trigger : std::as_const(m_triggers)) {
        delete trigger.notifier;
        // Closing the file removes its trigger.
        ::close(trigger.descriptor);
    }
}

bool MemoryPressureWatch::addTrigger(const QString &path, Level level, const QByteArray &definition)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int descriptor = ::open(encoded.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        m_unavailableReason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The trigger is the text with its terminating zero, written in one piece.
    if (::write(descriptor, definition.constData(), definition.size() + 1) < 0) {
        m_unavailableReason =
            QStringLiteral("%1 refused a trigger: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(descriptor);
        return false;
    }
    // The kernel marks a crossed threshold as priority data on the file.
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, level] { Q_EMIT pressure(level); });
    m_triggers.append(Trigger{descriptor, notifier});
    return true;
}

} // namespace talvor

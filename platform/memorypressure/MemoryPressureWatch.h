#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

namespace talvor {

// The kernel's memory pressure stall information as two levels: a warning when some tasks
// wait for memory for 150 ms within 2 s, critical when all of them wait 150 ms within 2 s.
// Each level is a trigger on the pressure file whose events arrive on the event loop of the
// thread that made the watch. Where the file is missing or refuses triggers (old kernels, a
// kernel without stall information) the watch stays quiet and says why.
class MemoryPressureWatch : public QObject {
    Q_OBJECT

public:
    enum class Level { Warning, Critical };
    Q_ENUM(Level)

    static constexpr const char *systemPath = "/proc/pressure/memory";

    explicit MemoryPressureWatch(QString path = QString::fromLatin1(systemPath), QObject *parent = nullptr);
    ~MemoryPressureWatch() override;

    bool isWatching() const { return !m_triggers.isEmpty(); }
    // Why the watch is quiet; none while it watches.
    const std::optional<QString> &unavailableReason() const { return m_unavailableReason; }

Q_SIGNALS:
    // At most once per level and 2 s window while the pressure lasts.
    void pressure(talvor::MemoryPressureWatch::Level level);

private:
    struct Trigger {
        int descriptor = -1;
        QSocketNotifier *notifier = nullptr;
    };
    bool addTrigger(const QString &path, Level level, const QByteArray &definition);

    QList<Trigger> m_triggers;
    std::optional<QString> m_unavailableReason;
};

} // namespace talvor

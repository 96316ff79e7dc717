/*
 * Hands out two process-wide clocks behind one interface, each a function-local static built on
 * first use, so callers may keep the reference while the program runs.
 */
#include "core/Clock.h"

#include <QElapsedTimer>

namespace talvor {
namespace {
class SystemClock final : public Clock {
public:
    Date now() const override { return Date::fromUnixMilliseconds(QDateTime::currentMSecsSinceEpoch()); }
};

class MonotonicClock final : public Clock {
public:
    // Second 0 of this clock is the first call of monotonic().
    MonotonicClock() { m_elapsed.start(); }
    Date now() const override { return Date(double(m_elapsed.nsecsElapsed()) / 1e9); }

private:
    QElapsedTimer m_elapsed;
};
} // namespace

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}

const Clock &Clock::monotonic()
{
    static const MonotonicClock clock;
    return clock;
}

} // namespace talvor

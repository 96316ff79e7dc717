#include "core/Clock.h"

namespace talvor {
namespace {
class SystemClock final : public Clock {
public:
    Date now() const override { return Date::fromUnixMilliseconds(QDateTime::currentMSecsSinceEpoch()); }
};
} // namespace

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace talvor

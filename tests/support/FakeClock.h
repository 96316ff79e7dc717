#pragma once

#include "core/Clock.h"

namespace talvor::test {

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Date start = Date(0)) : m_now(start) {}
    Date now() const override { return m_now; }
    void set(Date now) { m_now = now; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }

private:
    Date m_now;
};

} // namespace talvor::test

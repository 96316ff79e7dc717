/*
 * Qt Test finds init() and cleanup() by name and runs them around each test function.
 */
#include "tests/support/PulseServerTest.h"

namespace talvor::test {

void PulseServerTest::init()
{
    m_server = std::make_unique<PrivatePulseServer>();
    QVERIFY(m_server->isReady());
}

void PulseServerTest::cleanup()
{
    m_server.reset();
}

} // namespace talvor::test

#pragma once

#include "core/async/BlockingWait.h"
#include "invitations/InviteHttp.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoroTask>

namespace talvor::test {

// Runs an invitation task to its end on the test's thread.
template <typename T> T wait(QCoro::Task<T> task)
{
    return waitForTask(task);
}

inline void wait(QCoro::Task<> task)
{
    waitForTask(task);
}

// The network settings of an account that trusts the suite's own certificate (the loopback
// server's and Radicale's) and gives up after `timeoutMilliseconds`.
inline InviteHttp::Options trusting(int timeoutMilliseconds = 5000)
{
    InviteHttp::Options options;
    options.ssl = LoopbackHttpServer::clientConfiguration();
    options.timeoutMilliseconds = timeoutMilliseconds;
    return options;
}

} // namespace talvor::test

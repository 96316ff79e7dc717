#pragma once

#include "core/Date.h"

#include <QDateTime>
#include <QList>
#include <QThread>

#include <atomic>
#include <memory>

namespace talvor::test {

// An instant written as ISO 8601 with its offset ("2026-03-29T03:30:00+02:00").
inline Date instantAt(const QString &iso)
{
    const QDateTime dateTime = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dateTime.isValid())
        qFatal("bad fixture instant %s", qPrintable(iso));
    return Date::fromDateTime(dateTime);
}

// Runs `check(thread, round)` for `rounds` rounds on each of `threads` threads at once and
// counts the rounds that answered false.
template <typename Check>
int failuresOnThreads(int threads, int rounds, Check check)
{
    std::atomic<int> failures = 0;
    QList<std::shared_ptr<QThread>> running;
    for (int t = 0; t < threads; ++t) {
        running.append(std::shared_ptr<QThread>(QThread::create([&, t] {
            for (int round = 0; round < rounds; ++round) {
                if (!check(t, round))
                    ++failures;
            }
        })));
        running.last()->start();
    }
    for (const std::shared_ptr<QThread> &thread : running)
        thread->wait();
    return failures.load();
}

} // namespace talvor::test

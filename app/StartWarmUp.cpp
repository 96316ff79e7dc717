#include "app/StartWarmUp.h"

#include "core/Clock.h"
#include "core/DateFormat.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QThreadPool>

#include <fontconfig/fontconfig.h>

namespace talvor::StartWarmUp {
namespace {

// One thread runs them all, one after the other: every thread's first allocation gives it a heap
// arena of its own, which the process keeps.
QThreadPool *pool = nullptr;

// It goes with the application object, which waits for its work; one made before that object
// is handed to it as it is made.
void handToApplication()
{
    pool->setParent(qApp);
}

QThreadPool &worker()
{
    if (!pool) {
        pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
        if (!qApp)
            qAddPreRoutine(handToApplication);
    }
    return *pool;
}

} // namespace

void fontConfiguration()
{
    worker().start([] { FcInit(); });
}

void fonts()
{
    worker().start([] { std::ignore = QFontDatabase::families(); });
}

void dates(const QLocale &language)
{
    worker().start([language] {
        // A month title, as the calendar's header writes one.
        std::ignore = formatDate(Clock::system().now(), QStringLiteral("LLLL y"), language);
    });
}

} // namespace talvor::StartWarmUp

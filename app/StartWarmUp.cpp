#include "app/StartWarmUp.h"

#include "core/Clock.h"
#include "core/DateFormat.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QThreadPool>

namespace talvor::StartWarmUp {
namespace {

// One thread runs both, one after the other: every thread's first allocation gives it a heap
// arena of its own, which the process keeps.
QThreadPool &worker()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool(qApp);
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

void fonts()
{
    worker().start([] { std::ignore = QFontDatabase::families(); });
}

void dates(const QLocale &language)
{
    worker().start([language] {
        // A month title as the calendar's header writes one, and the pattern of the blocks'
        // times, which the window then finds worked out.
        std::ignore = formatDate(Clock::system().now(), DateTexts::monthTitlePattern(language), language);
        std::ignore = DateTexts::timePattern(language);
    });
}

} // namespace talvor::StartWarmUp

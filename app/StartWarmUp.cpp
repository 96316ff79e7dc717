#include "app/StartWarmUp.h"

#include "core/Clock.h"
#include "core/DateFormat.h"

#include <QFontDatabase>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace talvor::StartWarmUp {

void fonts()
{
    std::ignore = QtConcurrent::run([] { std::ignore = QFontDatabase::families(); });
}

void dates(const QLocale &language)
{
    std::ignore = QtConcurrent::run([language] {
        // A month title, as the calendar's header writes one.
        std::ignore = formatDate(Clock::system().now(), QStringLiteral("LLLL y"), language);
    });
}

} // namespace talvor::StartWarmUp

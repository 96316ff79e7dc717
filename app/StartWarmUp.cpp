#include "app/StartWarmUp.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "platform/symbols/SymbolIcon.h"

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

void symbols(qreal devicePixelRatio)
{
    worker().start([devicePixelRatio] {
        // In the order the window draws them. A symbol of another size or no longer shown costs
        // only its drawing here.
        static const std::pair<const char16_t *, int> shown[] = {
            {u"sidebar.leading", 14}, {u"chevron.left", 13}, {u"chevron.right", 13},
            {u"smallcircle.filled.circle", 13}, {u"keyboard", 11}, {u"calendar", 13},
            {u"timer", 16}, {u"sidebar.trailing", 14}, {u"note.text", 13},
            {u"magnifyingglass", 12}, {u"calendar", 16}, {u"rectangle.split.3x1", 16},
            {u"note.text", 16}, {u"person.2", 16}, {u"magnifyingglass", 16},
            {u"plus.circle", 16}, {u"gearshape", 16}, {u"calendar.badge.plus", 16},
            {u"person.badge.clock", 16},
        };
        for (const auto &[name, size] : shown)
            SymbolIcon::prepare(QString::fromUtf16(name), QSize(size, size), devicePixelRatio);
    });
}

} // namespace talvor::StartWarmUp

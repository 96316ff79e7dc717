/*
 * Builds widget entries by joining the clock's time with the snapshot and pending commands read
 * from the shared store, and works out when the next entry is due. Each loader opens the store for
 * itself and turns failure into an absent snapshot or an empty list, so an entry can be made in
 * any case.
 */
#include "widget/model/AgendaProvider.h"

#include "store/widgetcontract/WidgetSharedStore.h"

namespace talvor {

std::optional<WidgetSnapshot> loadWidgetSnapshot(const BundleInfo &bundle)
{
    const std::optional<WidgetSharedStore> store = WidgetSharedStore::open(bundle);
    return store ? store->readSnapshot() : std::nullopt;
}

QList<WidgetCompletion> loadPendingCompletions(const BundleInfo &bundle)
{
    const std::optional<WidgetSharedStore> store = WidgetSharedStore::open(bundle);
    if (!store)
        return {};
    Result<QList<WidgetCompletion>, WidgetContractError> pending = store->pendingCompletions();
    return pending ? std::move(*pending) : QList<WidgetCompletion>();
}

// The clock and bundle are kept by reference and must outlive the provider.
AgendaProvider::AgendaProvider(const Clock &clock, const BundleInfo &bundle, CivilCalendar calendar)
    : m_clock(clock), m_bundle(bundle), m_calendar(std::move(calendar))
{
}

AgendaEntry AgendaProvider::placeholder() const
{
    return AgendaEntry{m_clock.now(), std::nullopt, {}};
}

AgendaEntry AgendaProvider::entry() const
{
    AgendaEntry made;
    made.date = m_clock.now();
    made.snapshot = loadWidgetSnapshot(m_bundle);
    made.pending = loadPendingCompletions(m_bundle);
    return made;
}

Date AgendaProvider::reloadDate(Date now) const
{
    // The earlier of two moments wins. At 12:00 that is 12:15; at 23:50 it is midnight and not
    // 00:05, so the day's list changes on time. If the calendar cannot name the next day, the
    // interval alone decides.
    const Date soon = now.addingSeconds(refreshInterval);
    const Date boundary = m_calendar.addingDays(m_calendar.startOfDay(now), 1).value_or(soon);
    return boundary < soon ? boundary : soon;
}

} // namespace talvor

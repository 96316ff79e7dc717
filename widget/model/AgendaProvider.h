#pragma once

#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "platform/bundle/BundleInfo.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetSnapshot.h"
#include "widget/model/AgendaEntry.h"

#include <QList>

#include <optional>

namespace talvor {

// The snapshot as the application left it in the shared folder; none without a shared folder
// or when the file is missing, unreadable, larger than 1 MiB or does not decode. Never fails.
std::optional<WidgetSnapshot> loadWidgetSnapshot(const BundleInfo &bundle = BundleInfo::main());
// The pending completion commands, oldest first; empty without a shared folder or when the
// command folder cannot be listed.
QList<WidgetCompletion> loadPendingCompletions(const BundleInfo &bundle = BundleInfo::main());

// Makes the widget's entries: each one reads both files afresh; nothing is kept between calls.
class AgendaProvider {
public:
    static constexpr double refreshInterval = 900;

    explicit AgendaProvider(const Clock &clock = Clock::system(), const BundleInfo &bundle = BundleInfo::main(),
                            CivilCalendar calendar = CivilCalendar());

    // An entry of now without any file read.
    AgendaEntry placeholder() const;
    AgendaEntry entry() const;
    // When the next entry is due after `now`: in 15 minutes, or at the next local midnight
    // when that comes sooner.
    Date reloadDate(Date now) const;

    const Clock &clock() const { return m_clock; }
    const BundleInfo &bundle() const { return m_bundle; }

private:
    const Clock &m_clock;
    const BundleInfo &m_bundle;
    CivilCalendar m_calendar;
};

} // namespace talvor
